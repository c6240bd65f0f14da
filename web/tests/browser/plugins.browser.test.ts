// Plugins on the built page, with the real service and plugin fixtures served on a loopback port.
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { shotsDir, startPageHarness, type PageHarness } from './harness'
import { startPluginFixtureServer, type PluginFixtureServer } from './plugin-fixtures'

let h: PageHarness
let fixtures: PluginFixtureServer

const shot = (name: string) => h.page.screenshot({ path: join(shotsDir, `plugins-${name}.png`) })
const settings = (page: Page) => page.locator('[data-test="plugins-settings"]')
const row = (page: Page, id: string) => page.locator(`[data-plugin="${id}"]`)
const rowStatus = (page: Page, id: string) => row(page, id).locator('[data-test="plugin-status"]').innerText()

async function openPluginsPage(page: Page): Promise<void> {
  if ((await page.locator('.settings-modal').count()) === 0) await page.locator('.settings-button').click()
  await page.locator('[data-panel="plugins"]').click()
  await settings(page).waitFor()
}

async function openLayout(): Promise<void> {
  await h.open('/')
  await h.page.locator('[data-module="code"]').waitFor()
}

beforeAll(async () => {
  h = await startPageHarness()
  fixtures = await startPluginFixtureServer(h.origin)
  await openLayout()
})
afterAll(async () => {
  await fixtures?.close()
  await h?.close()
})

describe('adding plugins', () => {
  it('adds the fixture by its loopback address and shows its tab', async () => {
    await openPluginsPage(h.page)
    await shot('empty')
    const address = settings(h.page).locator('[data-test="plugin-address"]')
    await address.fill(`${fixtures.origin}/hello`)
    await settings(h.page).getByRole('button', { name: 'Add', exact: true }).click()
    const card = settings(h.page).locator('[data-test="validation-result"]')
    await card.getByText('Hello', { exact: true }).waitFor()
    await shot('validated')
    await card.getByRole('button', { name: 'Confirm Add' }).click()
    await expect.poll(() => rowStatus(h.page, 'local-hello')).toBe('loaded')
    await h.page.locator('[data-module="hello"]').waitFor()
    await shot('added')
  })
})
