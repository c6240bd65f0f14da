// Colours the page renderer cannot read. The component kit mixes colours in its style sheets, and
// browsers give a mixed colour's computed value as "color(srgb r g b / a)", which the renderer
// refuses, failing the whole capture. The copy it draws from gets those colours as rgba().

// The properties whose colours the renderer reads.
const COLOUR_PROPERTIES = [
  'color',
  'background-color',
  'border-top-color',
  'border-right-color',
  'border-bottom-color',
  'border-left-color',
  'outline-color',
  'text-decoration-color',
  '-webkit-text-stroke-color',
  'box-shadow',
  'text-shadow',
]

const SRGB_SOURCE = String.raw`color\(srgb\s+([-\d.e]+)\s+([-\d.e]+)\s+([-\d.e]+)(?:\s*\/\s*([-\d.e]+)(%?))?\s*\)`
const SRGB = new RegExp(`^${SRGB_SOURCE}$`)
const SRGB_ANYWHERE = new RegExp(SRGB_SOURCE, 'g')

/** "color(srgb 1 0.5 0 / 0.54)" as "rgba(255, 128, 0, 0.54)"; null for any other text. */
export function srgbAsRgba(value: string): string | null {
  const m = SRGB.exec(value.trim())
  if (!m) return null
  const channel = (text: string) => Math.round(Math.min(Math.max(Number(text), 0), 1) * 255)
  const alpha = m[4] === undefined ? 1 : Number(m[4]) / (m[5] ? 100 : 1)
  return `rgba(${channel(m[1]!)}, ${channel(m[2]!)}, ${channel(m[3]!)}, ${Math.min(Math.max(alpha, 0), 1)})`
}

/** A value (a colour, or shadows holding colours) with every such colour written as rgba(). */
export function withRgbaColours(value: string): string {
  return value.replace(SRGB_ANYWHERE, (colour) => srgbAsRgba(colour) ?? colour)
}

/** Writes every such computed colour of the document's elements inline, as rgba(). */
export function inlineMixedColours(doc: Document): void {
  const view = doc.defaultView
  if (!view) return
  for (const element of doc.querySelectorAll<HTMLElement | SVGElement>('*')) {
    const style = view.getComputedStyle(element)
    for (const property of COLOUR_PROPERTIES) {
      const value = style.getPropertyValue(property)
      if (value.includes('color(')) element.style.setProperty(property, withRgbaColours(value))
    }
  }
}
