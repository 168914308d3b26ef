// Wide tables on a narrow screen scroll sideways inside their own box
// (class "scroll"), never the page. A box that does scroll can take the
// focus, so that the arrow keys scroll it, and is then a named region; a
// box that fits is neither, and adds no Tab stop.
export function watchScrollBoxes() {
  const update = (box: HTMLElement) => {
    const scrolls = box.scrollWidth > box.clientWidth + 1;
    // A box with fields in it is reached through its fields.
    const focusable = scrolls && !box.querySelector('input, button, select');
    if (focusable) {
      box.tabIndex = 0;
      box.setAttribute('role', 'region');
      box.setAttribute('aria-label', box.dataset.label ?? 'Table');
    } else {
      box.removeAttribute('tabindex');
      box.removeAttribute('role');
      box.removeAttribute('aria-label');
    }
  };
  const observer = new ResizeObserver((entries) => {
    for (const e of entries) {
      const box = (e.target as HTMLElement).closest<HTMLElement>('.scroll');
      if (box) update(box);
    }
  });
  for (const box of document.querySelectorAll<HTMLElement>('.scroll')) {
    observer.observe(box);
    // What the box holds changes size when results are drawn into it.
    new MutationObserver(() => {
      for (const child of box.children) observer.observe(child);
      update(box);
    }).observe(box, { childList: true });
    for (const child of box.children) observer.observe(child);
  }
}

// A chart is drawn at the width its box has (charts.ts), so that its text
// is drawn at its size: when the box's width changes (the window resized, a
// phone or tablet turned), REDRAW draws it again at the new width.
export function redrawOnWidthChange(box: HTMLElement, redraw: () => void) {
  let width = Math.round(box.getBoundingClientRect().width);
  new ResizeObserver(() => {
    const now = Math.round(box.getBoundingClientRect().width);
    if (now === width) return;
    width = now;
    // (a hidden box has no width: nothing to draw). Drawn in the next
    // frame, not while the observers are told of this one's sizes: a chart
    // of another height would otherwise be a size change inside the
    // observers' round, which WebKit reports as an error.
    if (now > 0 && box.querySelector('svg')) requestAnimationFrame(redraw);
  }).observe(box);
}
