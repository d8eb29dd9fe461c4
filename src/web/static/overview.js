// Every data folder the server watches, each with its services, its session kinds and the
// transfers in flight. Cards are built once and then updated in place, so a status that changes
// every second never takes the keyboard focus away from the button the operator is on.

import { get, isOperator } from "./api.js";
import { serviceAction } from "./actions.js";
import { $, clear, h } from "./dom.js";
import { lamp, setLamp } from "./lamp.js";
import { LiveStream } from "./stream.js";
import { texts } from "./texts.js";

let cards = new Map();
let streams = [];

export async function showOverview() {
    stopOverview();
    const body = await get("/api/agents");
    const box = $("agentes");
    clear(box);
    cards = new Map();
    $("lbVisaoVazia").hidden = body.agents.length > 0;
    for (const agent of body.agents) {
        const card = new AgentCard(agent);
        cards.set(agent.agent, card);
        box.append(card.node);
        streams.push(
            new LiveStream(`/api/stream?agent=${agent.agent}`, {
                status: (data) => card.update(data),
            }),
        );
    }
}

export function stopOverview() {
    for (const stream of streams) {
        stream.close();
    }
    streams = [];
}

function cell(text) {
    return h("td", { text });
}

function percent(done, size) {
    return size > 0 ? Math.min(100, Math.floor((done * 100) / size)) : 0;
}

class AgentCard {
    constructor(agent) {
        const id = `agente${agent.agent}`;
        this.agent = agent.agent;
        this.rows = new Map();
        this.panels = [h("span", { class: "painel" }), h("span", { class: "painel" }),
                       h("span", { class: "painel" })];
        this.readError = h("p", { class: "erro", role: "alert", hidden: true });
        this.leds = h("span", { class: "leds" });
        this.services = h("dl", { class: "servicos" });
        this.kinds = h("tbody");
        this.transfers = h("tbody");
        this.noTransfers = h("p", { class: "discreto", text: "Nenhuma transferência em andamento." });
        const actions = isOperator() ? this.actions() : null;
        this.node = h(
            "section",
            { class: "agente", id, "aria-labelledby": `${id}titulo` },
            h("h3", { id: `${id}titulo`, text: agent.data_folder }),
            h("p", { class: "pasta", text: `Diretório de monitoração fms: ${agent.status_root}` }),
            h("div", { class: "faixa" },
              h("span", { class: "rotulo", text: texts.currentStatus }), this.leds, actions),
            h("p", { class: "barra-status paineis", role: "status" }, this.panels),
            this.readError,
            this.services,
            h("div", { class: "rolagem", tabindex: "0", role: "region", "aria-label": "Sessões" },
              h("table", { class: "lista tipos" },
                h("caption", { text: "Sessões" }),
                h("thead", {}, h("tr", {},
                  ["Lâmpada", "Sessão", "Estado", "Última ativação", "Status"].map(
                      (title) => h("th", { scope: "col", text: title })))),
                this.kinds)),
            h("h4", { text: "Transferências em andamento" }),
            this.noTransfers,
            h("div", { class: "rolagem", tabindex: "0", role: "region",
                        "aria-label": "Transferências em andamento" },
              h("table", { class: "lista transferencias", hidden: true },
                h("caption", { class: "so-leitor", text: "Transferências em andamento" }),
                h("thead", {}, h("tr", {},
                  ["Sentido", "Arquivo", "Progresso", "Servidor", "Usuário", "Atualizado"].map(
                      (title) => h("th", { scope: "col", text: title })))),
                this.transfers)));
        this.transferTable = this.node.querySelector("table.transferencias");
        this.update(agent);
    }

    actions() {
        this.btStart = h("button", { type: "button", class: "acao", title: texts.startHint,
                                     text: texts.start });
        this.btStop = h("button", { type: "button", class: "acao", title: texts.stopHint,
                                    text: texts.stop });
        const busy = (on) => {
            this.busy = on;
            this.btStart.disabled = on || !this.allowed.start;
            this.btStop.disabled = on || !this.allowed.stop;
            this.btStart.setAttribute("aria-busy", String(on));
        };
        this.allowed = { start: false, stop: false };
        this.btStart.addEventListener("click",
                                      () => serviceAction(this.agent, "start", busy, this.btStart));
        this.btStop.addEventListener("click",
                                     () => serviceAction(this.agent, "stop", busy, this.btStop));
        return h("span", { class: "acoes" }, this.btStart, this.btStop);
    }

    update(agent) {
        this.panels[0].textContent = agent.service_panel;
        this.panels[1].textContent = agent.liveness;
        this.panels[2].textContent = agent.message;
        this.node.classList.toggle("morto", !agent.alive);
        this.readError.hidden = !agent.read_error;
        this.readError.textContent = agent.read_error || "";
        if (this.btStart) {
            this.allowed = { start: agent.start_allowed, stop: agent.stop_allowed };
            this.btStart.disabled = this.busy || !agent.start_allowed;
            this.btStop.disabled = this.busy || !agent.stop_allowed;
        }
        this.updateServices(agent.services || {});
        this.updateKinds(agent.kinds || []);
        this.updateTransfers(agent.transfers || []);
    }

    updateServices(services) {
        clear(this.services);
        for (const [role, label] of [["agent", "Serviço do tratador"], ["monitor", "Monitor"]]) {
            const service = services[role];
            if (!service || !service.name) {
                continue;
            }
            const state = service.error ? `${service.state_name} (${service.error})`
                                        : service.state_name;
            this.services.append(h("dt", { text: label }),
                                 h("dd", { text: `${service.name}: ${state}` }));
        }
    }

    updateKinds(kinds) {
        const seen = new Set();
        clear(this.leds);
        for (const kind of kinds) {
            seen.add(kind.kind);
            let row = this.rows.get(kind.kind);
            if (!row) {
                row = this.kindRow(kind);
                this.rows.set(kind.kind, row);
                this.kinds.append(row.node);
            }
            setLamp(row.led, kind.lamp);
            row.lampText.textContent = row.led.title;
            row.state.textContent = kind.read_error ? `${kind.state_text}: ${kind.read_error}`
                                                    : kind.state_text;
            row.node.dataset.estado = kind.state;
            row.last.textContent = kind.last_activation || texts.noLastActivation;
            row.status.textContent = kind.status_text;
            row.status.classList.toggle("erro", Boolean(kind.status_error));
            const small = lamp(kind.lamp);
            small.title = `${kind.caption}: ${kind.state_text}`;
            this.leds.append(small);
        }
        for (const [name, row] of this.rows) {
            if (!seen.has(name)) {
                row.node.remove();
                this.rows.delete(name);
            }
        }
    }

    kindRow(kind) {
        const led = lamp(kind.lamp);
        const lampText = h("span", { class: "so-leitor" });
        const row = {
            led,
            lampText,
            state: h("td", { class: "estado" }),
            last: h("td"),
            status: h("td"),
        };
        const link = h("a", { href: `#/tipo/${this.agent}/${encodeURIComponent(kind.kind)}`,
                              text: kind.caption });
        row.node = h("tr", { "data-tipo": kind.kind }, h("td", {}, led, lampText),
                     h("td", {}, link), row.state, row.last, row.status);
        return row;
    }

    updateTransfers(transfers) {
        clear(this.transfers);
        this.transferTable.hidden = transfers.length === 0;
        this.noTransfers.hidden = transfers.length > 0;
        for (const transfer of transfers) {
            const value = percent(transfer.done, transfer.size);
            const bar = h("progress", { max: "100", value: String(value),
                                        "aria-label": `Progresso de ${transfer.file}` });
            const words = transfer.finished
                ? `Finalizado (${transfer.result})`
                : `${value}% (${transfer.done} de ${transfer.size} bytes)`;
            this.transfers.append(h(
                "tr", {},
                cell(transfer.direction === "upload" ? "Envio" : "Recebimento"),
                cell(transfer.file),
                h("td", {}, bar, " ", words),
                cell(transfer.server),
                cell(`${transfer.context}/${transfer.user}`),
                cell(transfer.modified)));
        }
    }
}
