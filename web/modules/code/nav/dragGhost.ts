// The small label that follows the pointer while something is dragged over the explorer. It takes no
// pointer events, so the element under the pointer is always what lies beneath it.

export interface DragGhost {
  moveTo(x: number, y: number): void;
  setText(text: string): void;
  remove(): void;
}

export function createDragGhost(className: string, icon: string, text: string): DragGhost {
  const element = document.createElement('div');
  element.className = className;
  const symbol = document.createElement('i');
  symbol.className = 'material-icons';
  symbol.textContent = icon;
  const label = document.createElement('span');
  label.textContent = text;
  element.append(symbol, label);
  document.body.appendChild(element);
  return {
    moveTo(x, y) {
      element.style.left = `${x}px`;
      element.style.top = `${y}px`;
    },
    setText(value) {
      label.textContent = value;
    },
    remove() {
      element.remove();
    },
  };
}
