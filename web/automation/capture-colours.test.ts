import { describe, expect, it } from 'vitest'
import { srgbAsRgba, withRgbaColours } from './capture-colours'

describe('mixed colours for the page renderer', () => {
  it.each([
    ['color(srgb 1 0.5 0 / 0.54)', 'rgba(255, 128, 0, 0.54)'],
    ['color(srgb 0.458824 0.458824 0.458824)', 'rgba(117, 117, 117, 1)'],
    ['color(srgb 0 0 0 / 50%)', 'rgba(0, 0, 0, 0.5)'],
    ['color(srgb 1.2 -0.1 0 / 2)', 'rgba(255, 0, 0, 1)'],
    ['rgb(1, 2, 3)', null],
    ['color(display-p3 1 0 0)', null],
  ])('%s', (value, rgba) => {
    expect(srgbAsRgba(value)).toBe(rgba)
  })

  it('rewrites the colours inside shadows', () => {
    expect(withRgbaColours('color(srgb 0 0 0 / 0.2) 0px 1px 3px 0px, rgb(1, 2, 3) 0px 0px 1px 0px')).toBe(
      'rgba(0, 0, 0, 0.2) 0px 1px 3px 0px, rgb(1, 2, 3) 0px 0px 1px 0px',
    )
  })
})
