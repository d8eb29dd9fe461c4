// Outcomes and refusals stay on screen until the operator dismisses them: a message that vanishes
// by itself is a message nobody read.

import { $, h } from "./dom.js";
import { texts } from "./texts.js";

export function notify(kind, title, message) {
    const box = $("avisos");
    const notice = h(
        "div",
        { class: `aviso aviso-${kind}`, role: kind === "erro" ? "alert" : "status" },
        h("strong", { text: title }),
        message ? h("span", { class: "aviso-texto", text: message }) : null,
    );
    const close = h("button", { type: "button", class: "fechar", text: texts.close });
    close.addEventListener("click", () => {
        notice.remove();
        $("conteudo").focus();
    });
    notice.append(close);
    box.append(notice);
    return notice;
}

export function clearNotices() {
    $("avisos").replaceChildren();
}
