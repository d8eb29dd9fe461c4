// A kind's page: its events read once, then followed live. The stream is opened before the first
// read so nothing published in between is lost; lines it brings while a read is under way wait
// and are applied after it, the ones the read already had skipped by their ids. Reads run one at
// a time, and once the page has read anything it always knows where it is. The page keeps the
// lines of earlier activations itself, as the agent deletes them: a full read (the aggregate
// option changed) puts them back above what the server still has.

import { ApiError, get } from "./api.js";
import { $ } from "./dom.js";
import { KindView, after, kRowLimit } from "./kind_view.js";
import { setLamp } from "./lamp.js";
import { LiveStream } from "./stream.js";

const kFirstRead = 2000;
const kCatchUp = 5000;
const kRetryMs = 2000;

let current = null;

export async function showKind(agent, kind) {
    stopKind();
    current = new KindPage(agent, kind);
    await current.start();
}

export function stopKind() {
    if (current) {
        current.stop();
        current = null;
    }
}

class KindPage {
    constructor(agent, kind) {
        this.agent = agent;
        this.kind = kind;
        this.view = new KindView();
        this.view.follow = true;
        // The last line shown, or, when a read found the session without lines, the start of
        // that generation ("GEN.0.0"); empty only before the first read.
        this.lastId = "";
        // The lines shown, one entry per activation (the time its mark gives, its lines), the
        // present one last.
        this.activations = [{ time: "", lines: [] }];
        this.reading = false;
        this.queued = null;
        this.waiting = [];
        const box = $("ckDetalhesJuntos");
        this.view.setAggregate(box.checked);
        this.onToggle = () => {
            this.view.setAggregate(box.checked);
            this.reread();
        };
        box.addEventListener("change", this.onToggle);
        this.onClear = () => this.view.clearErrors();
        $("btLimpaErros").addEventListener("click", this.onClear);
    }

    async start() {
        const agents = await get("/api/agents");
        const agent = agents.agents.find((a) => a.agent === this.agent);
        const kind = agent && agent.kinds.find((k) => k.kind === this.kind);
        if (!kind) {
            throw new Error("Sessão não encontrada.");
        }
        $("lbPastaTipo").textContent = agent.data_folder;
        this.status(agent);
        this.stream = new LiveStream(
            `/api/stream?agent=${this.agent}&kind=${encodeURIComponent(this.kind)}`,
            {
                status: (data) => this.status(data),
                line: (data) => this.arrived(data),
                restart: () => this.catchUp(),
            },
            () => this.catchUp(),
        );
        await this.reread();
    }

    stop() {
        clearTimeout(this.retry);
        if (this.stream) {
            this.stream.close();
        }
        $("ckDetalhesJuntos").removeEventListener("change", this.onToggle);
        $("btLimpaErros").removeEventListener("click", this.onClear);
        this.stopped = true;
    }

    status(agent) {
        const kind = (agent.kinds || []).find((k) => k.kind === this.kind);
        if (!kind) {
            return;
        }
        $("tituloTipo").textContent = kind.caption;
        document.title = `${kind.caption} - Monitoração do Serviço Tratador`;
        setLamp($("ledTipo"), kind.lamp);
        const state = kind.read_error ? `${kind.state_text}: ${kind.read_error}` : kind.state_text;
        // The agent's own status text, and the state the console tells apart, side by side: the
        // text alone stays "Executando..." long after an agent died.
        const text = agent.alive ? kind.status_text : "?";
        $("stStatus").textContent = `Status: ${text || "-"} · Estado: ${state}`;
        $("stStatus").classList.toggle("erro", Boolean(kind.status_error) || !agent.alive);
    }

    arrived(line) {
        if (this.reading) {
            this.waiting.push(line);
        } else {
            this.take([line]);
        }
    }

    take(lines) {
        const fresh = lines.filter((line) => after(line.id, this.lastId));
        if (fresh.length > 0) {
            this.lastId = fresh[fresh.length - 1].id;
            this.present().lines.push(...fresh);
            this.forgetOldest();
            this.view.apply(fresh);
        }
    }

    present() {
        return this.activations[this.activations.length - 1];
    }

    // No more than the lists show: what they trimmed need not come back.
    forgetOldest() {
        let excess = this.activations.reduce((sum, a) => sum + a.lines.length, 0) - kRowLimit;
        while (excess > 0) {
            const oldest = this.activations[0];
            const cut = Math.min(excess, oldest.lines.length);
            oldest.lines.splice(0, cut);
            excess -= cut;
            if (oldest.lines.length === 0 && this.activations.length > 1) {
                this.activations.shift();
            }
        }
    }

    // whole: the lists start again from the earlier activations; otherwise a read that finds
    // the session restarted keeps what is on screen and marks the new activation.
    async read(params, whole) {
        this.reading = true;
        try {
            const body = await get("/api/events",
                                   { agent: this.agent, kind: this.kind, ...params });
            if (this.stopped) {
                return;
            }
            if (whole) {
                this.showEarlier(body);
                this.lastId = "";
            } else if (body.restarted) {
                this.restartedAt(body);
            }
            this.take(body.lines);
            if (!this.lastId) {
                // The agent empties its folder at an activation's start and writes its first
                // piece a moment later: the page may look in between, and must still know that
                // what comes next follows what it shows.
                this.lastId = `${body.generation}.0.0`;
            }
            const waiting = this.waiting;
            this.waiting = [];
            this.take(waiting);
            if (whole || body.restarted) {
                this.view.finishReread();
            }
        } catch (error) {
            // The server out of reach for a moment: the stream's own reconnection or this retry
            // brings what was missed, after the last line shown.
            if (!this.stopped && !(error instanceof ApiError && error.status === 401)) {
                clearTimeout(this.retry);
                this.retry = setTimeout(() => this.catchUp(), kRetryMs);
            }
        } finally {
            this.reading = false;
            this.runQueued();
        }
    }

    // One activation gets one mark: a folder found empty has had its mark, and the first
    // pieces written after it belong under that same mark.
    restartedAt(body) {
        if (this.present().lines.length > 0) {
            const time = body.lines.length > 0 ? body.lines[0].time : "";
            this.view.newActivation(time);
            this.activations.push({ time, lines: [] });
        } else {
            this.view.waitForTasks();
        }
        this.lastId = "";
    }

    // Before a full read: the lists emptied, and the earlier activations' lines put back, each
    // under its mark; the server's answer then fills the present one.
    showEarlier(body) {
        const past = this.activations.slice(0, -1);
        const present = this.present();
        let time = present.time;
        const [first] = present.lines;
        if (first && first.id.split(".")[0] !== body.generation) {
            // The session restarted since the last line shown, unseen until this read.
            past.push(present);
            time = body.lines.length > 0 ? body.lines[0].time : "";
        }
        this.view.prepareReread();
        past.forEach((activation, at) => {
            if (at > 0) {
                this.view.newActivation(activation.time);
            }
            this.view.apply(activation.lines);
        });
        if (past.length > 0) {
            this.view.newActivation(time);
        }
        this.activations = [...past, { time, lines: [] }];
    }

    reread() {
        return this.whenIdle("whole", () => this.read({ limit: kFirstRead }, true));
    }

    // After a restart of the session, a reconnect or a failed read: what the server has after
    // the last line shown, as the last read left it.
    catchUp() {
        return this.whenIdle("catchUp", () =>
            this.lastId ? this.read({ after: this.lastId, limit: kCatchUp }, false)
                        : this.read({ limit: kFirstRead }, true));
    }

    // A second read while one is under way would ask after a line the first is about to move
    // past: it would mark the same activation twice and bring its lines twice. It runs after
    // the first instead, from where that one ended; a full read covers a catch-up.
    whenIdle(kind, start) {
        if (!this.reading) {
            return start();
        }
        if (this.queued !== "whole") {
            this.queued = kind;
        }
        return Promise.resolve();
    }

    runQueued() {
        const queued = this.queued;
        this.queued = null;
        if (this.stopped || queued === null) {
            return;
        }
        if (queued === "whole") {
            this.reread();
        } else {
            this.catchUp();
        }
    }
}
