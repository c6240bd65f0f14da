import { defaultInputAutocompleteOff } from '../components/input-autocomplete'

// Text inputs of the kit default to autocomplete "off".
export default function disableAutocomplete(): void {
  defaultInputAutocompleteOff()
}
