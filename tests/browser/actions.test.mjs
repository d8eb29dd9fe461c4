// Stopping and starting the agent's service from the console as the monitoring window does it:
// the stop asks first and stops the monitor before the agent, a "Não" changes nothing, and a
// start the service manager refuses says why, kept on screen until dismissed.

import assert from "node:assert/strict";
import { test } from "node:test";
import { logon } from "./browser.mjs";
import { withConsole } from "./harness.mjs";
import { agentUnit, eventually, monitorUnit } from "./fixture.mjs";
import { agentCard, kindRow, kindState, uploadsCaption } from "./pages.mjs";

const run = withConsole();

function stops() {
    return run.web.unitRequests().filter((call) => call.startsWith("stop"));
}

test("stop asks, stops monitor then agent; a refused start says why; start works", async () => {
    const { web, browser } = run;
    const { page } = browser;
    await logon(page, web.url, web.operator);
    const card = agentCard(page, web.sender);
    const stop = card.getByRole("button", { name: "Parar serviço (encerrar)" });
    const start = card.getByRole("button", { name: "Ativar serviço (executar)" });
    const dialog = page.getByRole("dialog", { name: "Atenção" });
    await card.getByText("Aplic.Ativ.", { exact: true }).waitFor({ timeout: 60000 });
    await eventually("stop enabled", () => stop.isEnabled());

    await stop.click();
    await dialog.getByText("Confirma desativação do serviço?").waitFor();
    await dialog.getByRole("button", { name: "Não" }).click();
    assert.equal(await dialog.isVisible(), false);
    assert.deepEqual(stops(), [], "a \"Não\" sends no stop");
    assert.ok(web.unitRunning(agentUnit));

    await stop.click();
    await dialog.getByRole("button", { name: "Sim" }).click();
    await page.getByRole("status").filter({ hasText: "Ação concluída" }).waitFor({ timeout: 150000 });
    assert.deepEqual(stops().map((call) => call.split(" ").pop()),
                     [`${monitorUnit}.service`, `${agentUnit}.service`],
                     "the monitor goes first, or it would start the agent again");
    await eventually("the agent ended", () => !web.unitRunning(agentUnit));
    const kind = kindRow(card, uploadsCaption);
    await eventually("the agent shown dead",
                     async () => (await kindState(kind)) === "agente inativo", 40000);

    // The service manager refuses this user: the reason is on screen and stays there.
    web.refuseStart(agentUnit, `Failed to start ${agentUnit}.service: Access denied`);
    await eventually("start enabled", () => start.isEnabled());
    await start.click();
    const refusal = page.getByRole("alert").filter({ hasText: "Ação recusada" });
    await refusal.waitFor({ timeout: 60000 });
    const why = await refusal.textContent();
    assert.match(why, new RegExp(`Não conseguiu ativar ${agentUnit}`));
    assert.match(why, /Access denied/);
    assert.ok(!web.unitRunning(agentUnit));
    await refusal.getByRole("button", { name: "Fechar" }).click();
    assert.equal(await refusal.count(), 0);

    web.refuseStart(agentUnit, null);
    await eventually("start enabled again", () => start.isEnabled());
    await start.click();
    await page.getByRole("status").filter({ hasText: "Ação concluída" }).nth(1)
        .waitFor({ timeout: 60000 });
    assert.ok(web.unitRunning(agentUnit));
    assert.ok(web.unitRunning(monitorUnit), "the stopped monitor is started with the agent");
    await card.getByText("Aplic.Ativ.", { exact: true }).waitFor({ timeout: 60000 });
    assert.deepEqual(browser.problems, []);
});
