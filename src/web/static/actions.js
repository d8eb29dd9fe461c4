// Starting and stopping an agent's services. The server decides which question a stop needs (it
// knows whether the agent runs as a service or as an application) and refuses an unconfirmed stop
// with that question; the page asks it and sends the answer back.

import { ApiError, post } from "./api.js";
import { confirmQuestion } from "./confirm.js";
import { notify } from "./notices.js";
import { texts } from "./texts.js";

async function request(agent, action, confirmed) {
    const fields = { agent, action };
    if (confirmed) {
        fields.confirm = "yes";
    }
    return post("/api/service", fields);
}

function report(body) {
    if (body && body.ok) {
        notify("ok", texts.actionDone, body.message || "");
    } else {
        notify("erro", texts.actionRefused, (body && body.message) || "");
    }
}

export async function serviceAction(agent, action, busy) {
    busy(true);
    try {
        let body;
        try {
            body = await request(agent, action, false);
        } catch (error) {
            if (!(error instanceof ApiError) || error.status !== 409 || !error.body) {
                throw error;
            }
            busy(false);
            const yes = await confirmQuestion(error.body.title || texts.attention,
                                              error.body.question);
            if (!yes) {
                return;
            }
            busy(true);
            body = await request(agent, action, true);
        }
        report(body);
    } catch (error) {
        if (!(error instanceof ApiError) || error.status !== 401) {
            notify("erro", texts.actionRefused, error.message);
        }
    } finally {
        busy(false);
    }
}
