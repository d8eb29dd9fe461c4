// Every text from the server reaches the page as text, never as markup: file and task names are
// chosen by whoever drops the files.

export function h(tag, props = {}, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(props)) {
        if (value === undefined || value === null || value === false) {
            continue;
        }
        if (key === "class") {
            node.className = value;
        } else if (key === "text") {
            node.textContent = value;
        } else if (key.startsWith("on")) {
            node.addEventListener(key.slice(2), value);
        } else {
            node.setAttribute(key, value === true ? "" : String(value));
        }
    }
    for (const child of children.flat()) {
        if (child !== undefined && child !== null && child !== false) {
            node.append(child instanceof Node ? child : String(child));
        }
    }
    return node;
}

export function $(id) {
    return document.getElementById(id);
}

export function clear(node) {
    node.replaceChildren();
}

export function show(node, visible) {
    node.hidden = !visible;
}
