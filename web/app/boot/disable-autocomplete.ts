import { defaultInputAutocompleteOff } from '../components/inputAutocomplete';

// Text inputs of the kit default to autocomplete "off".
export default function disableAutocomplete(): void {
  defaultInputAutocompleteOff();
}
