// What the report page and the batch index page share, written by the
// program into a script element of each, before the page's own script. It
// holds no end tag of a script element and no comment opening (it is
// inlined verbatim). Every value from the data goes into the page as text
// or through attribute setters, never as markup.
"use strict";

const SVG_NS = "http://www.w3.org/2000/svg";

function byId(id) { return document.getElementById(id); }

function element(tag, className, text) {
  var e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined && text !== null) e.textContent = String(text);
  return e;
}

function svgElement(tag, attributes) {
  var e = document.createElementNS(SVG_NS, tag);
  for (var name in attributes) e.setAttribute(name, String(attributes[name]));
  return e;
}

// The page's data, or undefined when it cannot be read: the subtitle says
// why and the body's data-ready attribute is "error". While the page is
// built, data-ready is "building"; the page sets it to "true" when done.
function readPageData(what) {
  document.body.setAttribute("data-ready", "building");
  try {
    return JSON.parse(byId("varnelix-data").textContent);
  } catch (error) {
    byId("subtitle").textContent = "The " + what + " data cannot be read: " + error.message;
    document.body.setAttribute("data-ready", "error");
    return undefined;
  }
}

// A colour from the data, set as a style or an attribute: only "#rrggbb".
function isColour(value) { return typeof value === "string" && /^#[0-9a-fA-F]{6}$/.test(value); }

// The program's table of the sections, as the data carries it (only those
// of the run: the sixth with --all-donors alone): key, title, colour, whether
// its bonds carry a modelled hydrogen, and a short name, the key's words.
function pageSections(data) {
  var list = Array.isArray(data.sections) ? data.sections : [];
  return list.filter(function (s) {
    return s && typeof s.key === "string" && typeof s.title === "string" && isColour(s.color);
  }).map(function (s) {
    return { key: s.key, title: s.title, color: s.color, modelled: s.modelled === true, short: s.key.replace(/_/g, " ") };
  });
}

// ---- plots --------------------------------------------------------------------

function niceStep(span, count) {
  var raw = span / Math.max(1, count);
  var power = Math.pow(10, Math.floor(Math.log10(raw)));
  var steps = [1, 2, 2.5, 5, 10];
  for (var i = 0; i < steps.length; i++) if (steps[i] * power >= raw) return steps[i] * power;
  return 10 * power;
}

function ticks(low, high, count) {
  var step = niceStep(high - low, count);
  var list = [];
  for (var t = Math.ceil(low / step) * step; t <= high + step * 1e-9; t += step) list.push(Number(t.toFixed(6)));
  return list;
}

// Axes frame for a plot area; returns the scale functions.
function frame(svg, box, xRange, yRange, xTitle, yTitle, xTicks, yTicks) {
  function sx(v) { return box.left + (v - xRange[0]) / (xRange[1] - xRange[0]) * box.width; }
  function sy(v) { return box.top + box.height - (v - yRange[0]) / (yRange[1] - yRange[0]) * box.height; }
  var axis = svgElement("g", { "class": "axis" });
  yTicks.forEach(function (t) {
    axis.appendChild(svgElement("line", { "class": "grid", x1: box.left, x2: box.left + box.width, y1: sy(t), y2: sy(t) }));
    var label = svgElement("text", { x: box.left - 6, y: sy(t) + 4, "text-anchor": "end" });
    label.textContent = String(t);
    axis.appendChild(label);
  });
  xTicks.forEach(function (t) {
    axis.appendChild(svgElement("line", { x1: sx(t), x2: sx(t), y1: box.top + box.height, y2: box.top + box.height + 4 }));
    var label = svgElement("text", { x: sx(t), y: box.top + box.height + 16, "text-anchor": "middle" });
    label.textContent = String(t);
    axis.appendChild(label);
  });
  axis.appendChild(svgElement("path", { fill: "none", d: "M" + box.left + "," + box.top + "V" + (box.top + box.height) + "H" + (box.left + box.width) }));
  var xLabel = svgElement("text", { x: box.left + box.width / 2, y: box.top + box.height + 32, "text-anchor": "middle" });
  xLabel.textContent = xTitle;
  axis.appendChild(xLabel);
  var yLabel = svgElement("text", { transform: "translate(12," + (box.top + box.height / 2) + ") rotate(-90)", "text-anchor": "middle" });
  yLabel.textContent = yTitle;
  axis.appendChild(yLabel);
  svg.appendChild(axis);
  return { x: sx, y: sy };
}

// "no bonds" in the middle of an empty plot.
function emptyPlotNote(svg, box) {
  var empty = svgElement("text", { "class": "empty", x: box.left + box.width / 2, y: box.top + box.height / 2, "text-anchor": "middle" });
  empty.textContent = "no bonds";
  svg.appendChild(empty);
}

// Histogram of deviations from planarity in 5° bins over at least -30..30,
// `size.width` by `size.height` with `size.left` for the counts; every bin
// is a rect.bar whose data-count holds its count.
function histogram(id, values, color, size) {
  var width = size.width, height = size.height;
  var box = { left: size.left, top: 10, width: width - size.left - 12, height: height - 56 };
  var svg = svgElement("svg", { id: id, width: width, height: height, viewBox: "0 0 " + width + " " + height, role: "img" });
  var binWidth = 5;
  var low = -30, high = 30;
  values.forEach(function (v) { if (v < low) low = v; if (v > high) high = v; });
  low = Math.floor(low / binWidth) * binWidth;
  high = Math.ceil(high / binWidth) * binWidth;
  if (high === low) high = low + binWidth;
  var bins = new Array(Math.round((high - low) / binWidth)).fill(0);
  values.forEach(function (v) { bins[Math.min(bins.length - 1, Math.floor((v - low) / binWidth))] += 1; });
  var most = Math.max(1, Math.max.apply(null, bins));
  var yTicks = ticks(0, most, 4).filter(function (t) { return t === Math.round(t); });
  var xTicks = ticks(low, high, 6);
  var scale = frame(svg, box, [low, high], [0, most], "deviation from planarity (°)", "bonds", xTicks, yTicks);
  bins.forEach(function (count, i) {
    var x0 = scale.x(low + i * binWidth), x1 = scale.x(low + (i + 1) * binWidth);
    var bar = svgElement("rect", { "class": "bar", x: x0 + 0.5, width: Math.max(0, x1 - x0 - 1), y: scale.y(count),
                                   height: scale.y(0) - scale.y(count), fill: color });
    bar.setAttribute("data-count", String(count));
    var title = svgElement("title", {});
    title.textContent = (low + i * binWidth) + "° to " + (low + (i + 1) * binWidth) + "°: " + count;
    bar.appendChild(title);
    svg.appendChild(bar);
  });
  if (values.length === 0) emptyPlotNote(svg, box);
  return svg;
}

// A plot with its caption, after the others.
function figure(caption, svg) {
  var f = element("figure");
  f.appendChild(element("figcaption", null, caption));
  f.appendChild(svg);
  byId("plots").appendChild(f);
}
