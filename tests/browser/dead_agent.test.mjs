// An agent killed outright stops signalling activity; the console shows it dead (black lamps,
// "agente inativo", the activity panel "...") without a reload, while the other agent stays alive.

import assert from "node:assert/strict";
import { test } from "node:test";
import { logon } from "./browser.mjs";
import { withConsole } from "./harness.mjs";
import { eventually } from "./fixture.mjs";
import { agentCard, downloadsCaption, kindRow, kindState, uploadsCaption } from "./pages.mjs";

const run = withConsole();

test("a killed agent turns dead, the other one does not", async () => {
    const { web, browser } = run;
    const { page } = browser;
    await logon(page, web.url, web.operator);
    const receiver = agentCard(page, web.receiver);
    const sender = agentCard(page, web.sender);
    // Alive first: the activity panel says so once the agent's first tick is written.
    await receiver.getByText("Aplic.Ativ.", { exact: true }).waitFor({ timeout: 60000 });
    const row = kindRow(receiver, downloadsCaption);
    // Killed once its kind has run: a kind never seen stays "ainda não visto".
    await eventually("the receiver's kind seen running or idle", async () =>
        ["ocioso", "em execução"].includes(await kindState(row)), 60000);

    web.killReceiver();
    // The activity tick is written every 9 s and counts as alive for 15 s after it.
    let shown = "";
    await eventually("the receiver shown dead", async () =>
        (shown = await kindState(row)) === "agente inativo", 40000).catch((error) => {
        throw new Error(`${error.message} (shown: ${shown})`);
    });
    assert.equal(await row.locator(".led").getAttribute("data-cor"), "black");
    await receiver.getByText("...", { exact: true }).waitFor();
    await sender.getByText("Aplic.Ativ.", { exact: true }).waitFor();
    assert.notEqual(await kindState(kindRow(sender, uploadsCaption)), "agente inativo");
    assert.deepEqual(browser.problems, []);
});
