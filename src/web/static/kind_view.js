// One session kind's events as the monitoring window arranges them: the task list with each
// task's last event, the "Detalhes" list (every event in aggregate mode, session-wide ones only
// otherwise), one page per task when not aggregated, the progress line in the status bars, and
// the errors kept apart so they cannot scroll away.

import { $, clear, h } from "./dom.js";
import { texts } from "./texts.js";

// The page keeps this many rows per list; the server still holds the rest.
export const kRowLimit = 5000;
const kErrorLimit = 1000;

function lineNumbers(id) {
    const [generation, piece, line] = String(id).split(".");
    return { generation, piece: Number(piece), line: Number(line) };
}

// Whether line id a comes after b (ids of one generation; another generation is a restart).
export function after(a, b) {
    if (!b) {
        return true;
    }
    const x = lineNumbers(a);
    const y = lineNumbers(b);
    if (x.generation !== y.generation) {
        return true;
    }
    return x.piece > y.piece || (x.piece === y.piece && x.line > y.line);
}

export class KindView {
    constructor() {
        this.aggregate = true;
        this.tasks = new Map();
        this.pages = new Map();
        this.errorCount = 0;
        this.activities = $("lvAtividades").tBodies[0];
        clear(this.activities);
        this.clearErrors();
        this.buildTabs();
    }

    buildTabs() {
        const tablist = $("pcTarefas");
        const box = $("paginas");
        clear(tablist);
        clear(box);
        this.pages.clear();
        this.detailsTab = this.tab("Detalhes", "tsTarefa");
        this.detailsRows = h("tbody");
        this.detailsPanel = h(
            "div",
            { id: "tsTarefa", role: "tabpanel", "aria-labelledby": "tab-tsTarefa", class: "pagina" },
            // Scrolled with the keyboard too: the list takes the focus.
            h("div", { class: "rolagem lista-eventos", tabindex: "0", role: "region",
                       "aria-label": "Eventos da sessão" },
              h("table", { id: "lvTarefas", class: "lista eventos" },
                h("caption", { class: "so-leitor", text: texts.details }),
                h("thead", {}, h("tr", {},
                  h("th", { scope: "col", class: "col-horario", text: "Horário" }),
                  h("th", { scope: "col", class: "col-tarefa", text: "Tarefa" }),
                  h("th", { scope: "col", text: "Descrição do evento" }))),
                this.detailsRows)));
        tablist.append(this.detailsTab);
        box.append(this.detailsPanel);
        this.select(this.detailsTab);
    }

    tab(caption, panelId) {
        const button = h("button", { type: "button", role: "tab", id: `tab-${panelId}`,
                                     "aria-controls": panelId, text: caption });
        button.addEventListener("click", () => this.select(button));
        button.addEventListener("keydown", (event) => this.moveTab(event));
        return button;
    }

    moveTab(event) {
        const tabs = [...$("pcTarefas").querySelectorAll("[role=tab]")];
        const at = tabs.indexOf(event.currentTarget);
        const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: tabs.length - 1 }[event.key];
        if (to === undefined) {
            return;
        }
        event.preventDefault();
        const next = tabs[(to + tabs.length) % tabs.length];
        this.select(next);
        next.focus();
    }

    select(button) {
        for (const tab of $("pcTarefas").querySelectorAll("[role=tab]")) {
            const chosen = tab === button;
            tab.setAttribute("aria-selected", String(chosen));
            tab.tabIndex = chosen ? 0 : -1;
            const panel = document.getElementById(tab.getAttribute("aria-controls"));
            if (panel) {
                panel.hidden = !chosen;
            }
        }
    }

    setAggregate(on) {
        this.aggregate = on;
        $("telaTipo").classList.toggle("agregado", on);
    }

    // Before a full read (the first, or after the aggregate option changed): the lists empty,
    // every task waiting to be seen again.
    prepareReread() {
        clear(this.detailsRows);
        for (const page of this.pages.values()) {
            clear(page.memo);
        }
        this.waitForTasks();
    }

    // The agent deletes a session's pieces at each activation. The monitoring window empties its
    // lists then, which leaves an operator the last few seconds to look at; here the earlier
    // activations' lines stay above a mark, and only the tasks' states start again.
    newActivation(time) {
        const text = `Nova ativação da sessão${time ? ` (${time})` : ""}`;
        this.detailsRows.append(h("tr", { class: "separador" },
                                  h("td", { colspan: "3", text })));
        for (const page of this.pages.values()) {
            if (page.memo.lastElementChild) {
                page.memo.append(h("li", { class: "separador", text }));
            }
        }
        this.waitForTasks();
    }

    waitForTasks() {
        for (const page of this.pages.values()) {
            page.seen = false;
            page.status.textContent = "";
        }
        for (const task of this.tasks.values()) {
            task.status.textContent = texts.waiting;
        }
        this.continuation = null;
        $("stStatusTab").textContent = "";
    }

    // After a read from the start: pages of tasks that said nothing and hold nothing from
    // earlier are removed, and tasks that said nothing are marked inactive.
    finishReread() {
        for (const [name, page] of this.pages) {
            if (!page.seen && !page.memo.lastElementChild) {
                if (page.tab.getAttribute("aria-selected") === "true") {
                    this.select(this.detailsTab);
                }
                page.tab.remove();
                page.panel.remove();
                this.pages.delete(name);
            }
        }
        for (const task of this.tasks.values()) {
            if (task.status.textContent === texts.waiting) {
                task.status.textContent = texts.inactive;
            }
        }
    }

    apply(lines) {
        // New lines scroll into view only while the operator is at the end of the list: one who
        // scrolled up to read is left there.
        const box = this.detailsPanel.firstElementChild;
        const atEnd = box.scrollTop + box.clientHeight >= box.scrollHeight - 40;
        for (const line of lines) {
            this.line(line);
        }
        this.trim(this.detailsRows);
        if (this.follow && atEnd && !this.detailsPanel.hidden) {
            box.scrollTop = box.scrollHeight;
        }
    }

    line(line) {
        if (line.continuation) {
            this.continues(line.message);
            return;
        }
        if (line.progress) {
            // Progress changes the status bars only: the lists keep the events.
            $("stStatusTab").textContent = `${line.time} : [${line.task}]${line.message}`;
            if (line.task && !this.aggregate) {
                this.page(line.task).status.textContent = `${line.time} : ${line.message}`;
            }
            this.continuation = null;
            return;
        }
        if (line.error) {
            this.keepError(line);
        }
        if (!line.task || this.aggregate) {
            const row = h("tr", { class: line.error ? "erro" : null, "data-tarefa": line.task },
                          h("td", { class: "col-horario", text: line.time }),
                          h("td", { class: "col-tarefa", text: line.task }),
                          h("td", { class: "descricao", text: line.message }));
            this.detailsRows.append(row);
            this.continuation = { row };
        }
        if (line.task) {
            this.taskLine(line);
        }
    }

    taskLine(line) {
        let task = this.tasks.get(line.task);
        if (!task) {
            task = this.taskRow(line.task);
            this.tasks.set(line.task, task);
            this.activities.append(task.node);
        }
        task.status.textContent = texts.active;
        task.event.textContent = line.message;
        task.time.textContent = line.time;
        task.node.classList.toggle("erro", Boolean(line.error));
        if (!this.aggregate) {
            const page = this.page(line.task);
            const entry = h("li", { class: line.error ? "erro" : null,
                                    text: `${line.time} : ${line.message}` });
            page.memo.append(entry);
            this.trim(page.memo);
            this.continuation = { entry };
        }
    }

    // A message that held a line break goes on in a line without date and task; it belongs
    // where the message it continues went.
    continues(text) {
        if (this.continuation && this.continuation.entry) {
            this.continuation.entry.textContent += "\n" + text;
            return;
        }
        if (this.continuation && this.continuation.row) {
            this.continuation.row.lastElementChild.textContent += "|" + text;
            return;
        }
        const row = h("tr", {}, h("td", { class: "col-horario" }), h("td", { class: "col-tarefa" }),
                      h("td", { class: "descricao", text }));
        this.detailsRows.append(row);
        this.continuation = { row };
    }

    taskRow(name) {
        const task = {
            status: h("td"),
            event: h("td"),
            time: h("td"),
        };
        const button = h("button", { type: "button", class: "tarefa", text: name,
                                     title: `Mostrar os eventos de ${name}` });
        button.addEventListener("click", () => this.showTask(name));
        task.node = h("tr", {}, h("td", {}, button), task.status, task.event, task.time);
        return task;
    }

    // The task's own page when there is one; otherwise its rows in "Detalhes", marked.
    showTask(name) {
        const page = this.pages.get(name);
        if (page) {
            this.select(page.tab);
            page.tab.focus();
            return;
        }
        this.select(this.detailsTab);
        let first = null;
        for (const row of this.detailsRows.rows) {
            const mine = row.dataset.tarefa === name;
            row.classList.toggle("marcada", mine);
            row.setAttribute("aria-selected", String(mine));
            if (mine && !first) {
                first = row;
            }
        }
        if (first) {
            first.scrollIntoView({ block: "nearest" });
        }
    }

    page(name) {
        let page = this.pages.get(name);
        if (!page) {
            const id = `ts${this.pages.size + 1}`;
            page = {
                tab: this.tab(name, id),
                memo: h("ol", { class: "memo", "aria-label": `Eventos de ${name}` }),
                status: h("p", { class: "barra-status", role: "status" }),
            };
            page.panel = h("div", { id, role: "tabpanel", "aria-labelledby": `tab-${id}`,
                                    class: "pagina", hidden: true },
                           h("div", { class: "rolagem lista-eventos", tabindex: "0",
                                      role: "region", "aria-label": `Eventos de ${name}` },
                             page.memo),
                           page.status);
            $("pcTarefas").append(page.tab);
            $("paginas").append(page.panel);
            this.pages.set(name, page);
        }
        page.seen = true;
        return page;
    }

    keepError(line) {
        // A re-read brings the same lines again; an error is kept once.
        if (this.errorIds.has(line.id)) {
            return;
        }
        this.errorIds.add(line.id);
        const list = $("lsErros");
        list.append(h("li", {}, h("span", { class: "horario", text: line.time }),
                      line.task ? h("span", { class: "tarefa-erro", text: `[${line.task}]` }) : null,
                      h("span", { text: line.message })));
        while (list.children.length > kErrorLimit) {
            list.firstElementChild.remove();
        }
        this.errorCount = list.children.length;
        $("pnErros").hidden = false;
        $("tituloErros").textContent = `Erros (${this.errorCount})`;
    }

    clearErrors() {
        this.errorIds = new Set();
        clear($("lsErros"));
        this.errorCount = 0;
        $("pnErros").hidden = true;
    }

    trim(list) {
        while (list.children.length > kRowLimit) {
            list.firstElementChild.remove();
        }
    }
}
