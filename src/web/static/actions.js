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
        return notify("ok", texts.actionDone, body.message || "");
    }
    return notify("erro", texts.actionRefused, (body && body.message) || "");
}

// The button is disabled while its request is under way, which takes the keyboard focus away
// from it; the focus goes back to it afterwards, or to the outcome when the button stays off.
export async function serviceAction(agent, action, busy, button) {
    let notice = null;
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
                                              error.body.question, button);
            if (!yes) {
                return;
            }
            busy(true);
            body = await request(agent, action, true);
        }
        notice = report(body);
    } catch (error) {
        if (!(error instanceof ApiError) || error.status !== 401) {
            notice = notify("erro", texts.actionRefused, error.message);
        }
    } finally {
        busy(false);
        if (notice && button.disabled) {
            notice.querySelector("button").focus();
        } else if (notice) {
            button.focus();
        }
    }
}
