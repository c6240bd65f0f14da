import './styles'
import { createApplication } from './start/create-application'

const { app, router } = createApplication()
app.use(router)
app.mount('#q-app')
