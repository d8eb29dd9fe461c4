// The questions the monitoring window asks before it stops anything, as a modal dialog: focus
// stays inside it, Escape answers "Não".

import { $ } from "./dom.js";

// returnTo gets the focus back when the dialog closes.
export function confirmQuestion(title, question, returnTo) {
    const dialog = $("dlConfirma");
    $("dlTitulo").textContent = title;
    $("dlPergunta").textContent = question;
    const opener = returnTo || document.activeElement;
    return new Promise((resolve) => {
        const finish = (answer) => {
            $("btSim").removeEventListener("click", yes);
            $("btNao").removeEventListener("click", no);
            dialog.removeEventListener("cancel", cancel);
            dialog.close();
            if (opener && opener.isConnected) {
                opener.focus();
            }
            resolve(answer);
        };
        const yes = () => finish(true);
        const no = () => finish(false);
        const cancel = (event) => {
            event.preventDefault();
            finish(false);
        };
        $("btSim").addEventListener("click", yes);
        $("btNao").addEventListener("click", no);
        dialog.addEventListener("cancel", cancel);
        dialog.showModal();
        // The safe answer has the focus, so Enter on a stray key press stops nothing.
        $("btNao").focus();
    });
}
