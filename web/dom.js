// The page's elements: one by its id, an element made with its properties
// and children, an SVG element with its attributes, and the box a text
// takes in a plot.
export const $ = (id) => document.getElementById(id);

export const make = (tag, props = {}, ...children) => {
  const e = document.createElement(tag);
  Object.assign(e, props);
  e.append(...children);
  return e;
};

export const svg = (tag, attrs = {}) => {
  const e = document.createElementNS('http://www.w3.org/2000/svg', tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  return e;
};

// Measured in the plot itself, so that the margins hold the labels.
export const measured = (plot, text) => {
  const probe = svg('text', { x: 0, y: 0 });
  probe.textContent = text;
  plot.append(probe);
  const box = probe.getBBox();
  probe.remove();
  return box;
};
