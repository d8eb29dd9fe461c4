// A lamp is a colour for the eye and words for everyone else.

import { h } from "./dom.js";
import { lampWords } from "./texts.js";

export function lamp(colour) {
    const node = h("span", { class: "led", "aria-hidden": "true" });
    setLamp(node, colour);
    return node;
}

export function setLamp(node, colour) {
    const known = Object.hasOwn(lampWords, colour) ? colour : "silver";
    node.dataset.cor = known;
    node.title = lampWords[known];
}
