// A kind's page: its events read once, then followed live. The stream is opened before the first
// read so nothing published in between is lost; lines it brings while a read is under way wait
// and are applied after it, the ones the read already had skipped by their ids. Reads run one at
// a time, and once the page has read anything it always knows where it is: only the operator's
// own choice (the aggregate option) empties the lists.

import { ApiError, get } from "./api.js";
import { $ } from "./dom.js";
import { KindView, after } from "./kind_view.js";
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
        // Whether the lists gained lines since the last mark of a new activation.
        this.sinceMark = false;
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
            this.sinceMark = true;
            this.view.apply(fresh);
        }
    }

    // whole: the lists start empty; otherwise a read that finds the session restarted keeps
    // what is on screen and marks the new activation.
    async read(params, whole) {
        this.reading = true;
        try {
            const body = await get("/api/events",
                                   { agent: this.agent, kind: this.kind, ...params });
            if (this.stopped) {
                return;
            }
            if (whole) {
                this.view.prepareReread();
                this.lastId = "";
                this.sinceMark = false;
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
        if (this.sinceMark) {
            this.view.newActivation(body.lines.length > 0 ? body.lines[0].time : "");
            this.sinceMark = false;
        } else {
            this.view.waitForTasks();
        }
        this.lastId = "";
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
