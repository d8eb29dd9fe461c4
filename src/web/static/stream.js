// The live stream of one view. EventSource reconnects by itself and resumes after the last line
// it saw; when the server ended the stream for good (logged off, too many streams) the view opens
// a new one after checking the session, and its own catch-up fills the gap.

import { get } from "./api.js";
import { $ } from "./dom.js";
import { texts } from "./texts.js";

const kRetryMs = 3000;

export class LiveStream {
    constructor(url, handlers, onReopen) {
        this.url = url;
        this.handlers = handlers;
        this.onReopen = onReopen;
        this.closed = false;
        this.open();
    }

    open() {
        const source = new EventSource(this.url);
        this.source = source;
        for (const [event, handler] of Object.entries(this.handlers)) {
            source.addEventListener(event, (message) => {
                let data;
                try {
                    data = JSON.parse(message.data);
                } catch {
                    return;
                }
                handler(data, message.lastEventId);
            });
        }
        source.addEventListener("open", () => status(texts.connected, false));
        source.addEventListener("error", () => {
            if (this.closed) {
                return;
            }
            status(texts.reconnecting, true);
            if (source.readyState === EventSource.CLOSED) {
                this.timer = setTimeout(() => this.reopen(), kRetryMs);
            }
        });
    }

    async reopen() {
        if (this.closed) {
            return;
        }
        try {
            await get("/api/session");
        } catch {
            // A 401 has already sent the page back to the logon form; anything else is the
            // server being away, and the next attempt will tell.
            if (!this.closed) {
                this.timer = setTimeout(() => this.reopen(), kRetryMs);
            }
            return;
        }
        if (!this.closed) {
            this.open();
            if (this.onReopen) {
                this.onReopen();
            }
        }
    }

    close() {
        this.closed = true;
        $("lbConexao").textContent = "";
        clearTimeout(this.timer);
        if (this.source) {
            this.source.close();
        }
    }
}

function status(text, warning) {
    const label = $("lbConexao");
    label.textContent = text;
    label.classList.toggle("alerta", warning);
}
