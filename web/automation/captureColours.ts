// The renderer reads colours from computed styles and knows only the classic notations. The engine
// computes newer ones (color-mix(), color(), oklch(), lab(), …) as functions it cannot parse, and the
// whole capture fails. Before rendering, such values in the cloned document are rewritten as rgba().

const COLOUR_PROPERTIES = [
  'color',
  'background-color',
  'background-image',
  'border-top-color',
  'border-right-color',
  'border-bottom-color',
  'border-left-color',
  'outline-color',
  'text-decoration-color',
  // Defaults to the text colour, so a mixed text colour shows up here as well.
  '-webkit-text-stroke-color',
  'box-shadow',
  'text-shadow',
  'fill',
  'stroke',
];

const UNPARSED_COLOUR = /\b(?:color|color-mix|oklch|oklab|lab|lch|hwb)\(/;

// One colour function with its balanced parentheses, from its name on.
function colourFunctionEnd(value: string, open: number): number {
  let depth = 0;
  for (let i = open; i < value.length; i++) {
    if (value[i] === '(') depth++;
    else if (value[i] === ')' && --depth === 0) return i + 1;
  }
  return value.length;
}

export type ColourToRgba = (colour: string) => string;

// Paints the colour into one pixel and reads it back: whatever the engine can draw becomes rgba().
export function canvasColourToRgba(doc: Document): ColourToRgba {
  const canvas = doc.createElement('canvas');
  canvas.width = 1;
  canvas.height = 1;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  const known = new Map<string, string>();
  return (colour) => {
    let rgba = known.get(colour);
    if (rgba !== undefined) return rgba;
    rgba = 'rgba(0, 0, 0, 0)';
    if (context) {
      context.clearRect(0, 0, 1, 1);
      context.fillStyle = colour;
      context.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = context.getImageData(0, 0, 1, 1).data;
      rgba = `rgba(${r}, ${g}, ${b}, ${Math.round((a! / 255) * 1000) / 1000})`;
    }
    known.set(colour, rgba);
    return rgba;
  };
}

/** The value with every colour function the renderer cannot parse replaced by its rgba() form. */
export function rewriteColours(value: string, toRgba: ColourToRgba): string {
  let out = '';
  let rest = value;
  for (let match = UNPARSED_COLOUR.exec(rest); match; match = UNPARSED_COLOUR.exec(rest)) {
    const open = match.index + match[0].length - 1;
    const end = colourFunctionEnd(rest, open);
    out += rest.slice(0, match.index) + toRgba(rest.slice(match.index, end));
    rest = rest.slice(end);
  }
  return out + rest;
}

/** Rewrites, as inline styles, the colours of every element of the document the renderer would fail on. */
export function normaliseColours(doc: Document, toRgba: ColourToRgba = canvasColourToRgba(doc)): void {
  const view = doc.defaultView;
  if (!view) return;
  for (const element of doc.querySelectorAll<HTMLElement | SVGElement>('*')) {
    const style = view.getComputedStyle(element);
    for (const property of COLOUR_PROPERTIES) {
      const value = style.getPropertyValue(property);
      if (UNPARSED_COLOUR.test(value)) element.style.setProperty(property, rewriteColours(value, toRgba), 'important');
    }
  }
}
