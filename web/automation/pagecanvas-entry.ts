// Entry of the page-capture renderer's own script asset.
import html2canvas from 'html2canvas'

;(window as unknown as { pagecanvas: typeof html2canvas }).pagecanvas = html2canvas
