import {
  QLayout, QPageContainer, QPage, QHeader, QFooter, QDrawer, QPageSticky, QPageScroller,
  QBtn, QBtnGroup, QBtnDropdown, QBtnToggle,
  QInput, QSelect, QCheckbox, QRadio, QToggle, QSlider, QRange, QOptionGroup, QField, QForm,
  QCard, QCardSection, QCardActions, QSeparator, QSpace, QChip, QBadge,
  QAvatar, QIcon, QImg, QSpinner, QSpinnerDots, QCircularProgress, QLinearProgress,
  QDialog, QMenu, QTooltip, QPopupProxy, QPopupEdit,
  QList, QItem, QItemSection, QItemLabel, QExpansionItem,
  QTable, QTh, QTr, QTd, QMarkupTable,
  QTabs, QTab, QRouteTab, QTabPanels, QTabPanel,
  QScrollArea, QVirtualScroll, QInfiniteScroll, QScrollObserver,
  QTree, QTimeline, QTimelineEntry,
  QDate, QTime,
  QBanner, QBar, QBreadcrumbs, QBreadcrumbsEl, QCarousel, QCarouselControl, QCarouselSlide, QColor,
  QEditor, QFab, QFabAction, QFile, QInnerLoading, QKnob, QPagination, QParallax, QPullToRefresh,
  QRating, QResizeObserver, QSkeleton, QSlideItem, QSlideTransition, QSplitter, QStep, QStepper,
  QStepperNavigation, QToolbar, QToolbarTitle, QUploader, QVideo,
} from 'quasar'
import type { Component } from 'vue'

// The kit components that plugins may use by name in their templates.
export const kitComponents: Readonly<Record<string, Component>> = {
  // layout
  QLayout, QPageContainer, QPage, QHeader, QFooter, QDrawer, QPageSticky, QPageScroller,
  // buttons
  QBtn, QBtnGroup, QBtnDropdown, QBtnToggle,
  // form fields
  QInput, QSelect, QCheckbox, QRadio, QToggle, QSlider, QRange, QOptionGroup, QField, QForm,
  // cards and structure
  QCard, QCardSection, QCardActions, QSeparator, QSpace, QChip, QBadge,
  // media and progress
  QAvatar, QIcon, QImg, QSpinner, QSpinnerDots, QCircularProgress, QLinearProgress,
  // pop-ups
  QDialog, QMenu, QTooltip, QPopupProxy, QPopupEdit,
  // lists
  QList, QItem, QItemSection, QItemLabel, QExpansionItem,
  // tables
  QTable, QTh, QTr, QTd, QMarkupTable,
  // tabs
  QTabs, QTab, QRouteTab, QTabPanels, QTabPanel,
  // scrolling
  QScrollArea, QVirtualScroll, QInfiniteScroll, QScrollObserver,
  // trees and timelines
  QTree, QTimeline, QTimelineEntry,
  // date and time
  QDate, QTime,
  // others
  QBanner, QBar, QBreadcrumbs, QBreadcrumbsEl, QCarousel, QCarouselControl, QCarouselSlide, QColor,
  QEditor, QFab, QFabAction, QFile, QInnerLoading, QKnob, QPagination, QParallax, QPullToRefresh,
  QRating, QResizeObserver, QSkeleton, QSlideItem, QSlideTransition, QSplitter, QStep, QStepper,
  QStepperNavigation, QToolbar, QToolbarTitle, QUploader, QVideo,
}

// "QBtnDropdown" -> "q-btn-dropdown"
export function kebabName(name: string): string {
  return name.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`).replace(/^-/, '')
}
