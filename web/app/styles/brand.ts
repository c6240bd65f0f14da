// The product's colour roles; the same values are set in styles/brand.css.
export const brandColours = {
  primary: '#E86A3A',
  secondary: '#F2A93B',
  accent: '#9C27B0',
  positive: '#21BA45',
  negative: '#C10015',
  info: '#31CCEC',
  warning: '#F2C037',
  dark: '#26262B',
  'dark-page': '#1A1A1E',
} as const;
