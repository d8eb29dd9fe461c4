// The history of transferred files, filtered and paged by the server; the CSV link carries the
// same filters, so what is exported is what is on screen, all pages of it.

import { get, query } from "./api.js";
import { $, clear, h } from "./dom.js";
import { kindCaption, kinds } from "./texts.js";

const kPage = 100;

let offset = 0;
let agentsLoaded = false;

function filters() {
    const form = $("fmFiltros");
    return {
        agent: form.agent.value,
        task: form.task.value.trim(),
        kind: form.kind.value,
        file: form.file.value.trim(),
        since: form.since.value,
        until: form.until.value,
        errors: form.errors.checked ? "1" : "",
    };
}

export async function setupHistory() {
    const select = $("cbTipo");
    for (const [name, caption] of kinds) {
        select.append(h("option", { value: name, text: caption }));
    }
    $("fmFiltros").addEventListener("submit", (event) => {
        event.preventDefault();
        offset = 0;
        refresh();
    });
    $("fmFiltros").addEventListener("input", () => updateCsvLink());
    $("btAnterior").addEventListener("click", () => {
        offset = Math.max(0, offset - kPage);
        refresh();
    });
    $("btProxima").addEventListener("click", () => {
        offset += kPage;
        refresh();
    });
}

export async function showHistory() {
    if (!agentsLoaded) {
        const body = await get("/api/agents");
        const select = $("cbAgente");
        clear(select);
        for (const agent of body.agents) {
            select.append(h("option", { value: String(agent.agent), text: agent.data_folder }));
        }
        agentsLoaded = true;
    }
    await refresh();
}

export function forgetHistoryAgents() {
    agentsLoaded = false;
}

function updateCsvLink() {
    $("lkCsv").href = "/api/history.csv" + query(filters());
}

const operations = { upload: "envio", download: "recebimento", mark: "marcação", remove: "remoção" };

// The history writes -1 for a number its line did not have.
function number(value) {
    return value === undefined || value === null || Number(value) < 0 ? "" : String(value);
}

function resultText(row) {
    if (Number(row.code) === 0) {
        return "OK";
    }
    return row.reason ? `${row.code}: ${row.reason}` : String(row.code);
}

async function refresh() {
    updateCsvLink();
    const label = $("lbHistorico");
    const body = $("lvHistorico").tBodies[0];
    label.textContent = "Consultando...";
    let answer;
    try {
        answer = await get("/api/history", { ...filters(), limit: kPage, offset });
    } catch (error) {
        clear(body);
        label.textContent = error.message;
        label.classList.add("erro");
        return;
    }
    label.classList.remove("erro");
    clear(body);
    for (const row of answer.rows) {
        const failed = Number(row.code) !== 0;
        body.append(h(
            "tr", { class: failed ? "erro" : null },
            h("td", { text: row.time }),
            h("td", { text: row.task }),
            h("td", { class: "tipo", text: kindCaption(row.kind) }),
            h("td", { text: operations[row.op] || row.op }),
            h("td", { class: "arquivo", text: row.name || row.file }),
            h("td", { class: "numero", text: number(row.size) }),
            h("td", { class: "numero", text: number(row.isn) }),
            h("td", { text: resultText(row) })));
    }
    const first = answer.total === 0 ? 0 : offset + 1;
    const last = offset + answer.rows.length;
    label.textContent = answer.total === 0
        ? "Nenhum arquivo encontrado."
        : `${answer.total} arquivo(s); mostrando ${first} a ${last}.`;
    $("lbPagina").textContent = answer.total === 0
        ? ""
        : `Página ${Math.floor(offset / kPage) + 1} de ${Math.ceil(answer.total / kPage)}`;
    $("btAnterior").disabled = offset === 0;
    $("btProxima").disabled = last >= answer.total;
}
