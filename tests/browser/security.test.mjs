// Who may act: a viewer sees no action and its forged request is refused; a request without the
// session's CSRF token, or with another, is refused whoever sends it. Every refusal leaves the
// agent's service as it was.

import assert from "node:assert/strict";
import { test } from "node:test";
import { logon } from "./browser.mjs";
import { withConsole } from "./harness.mjs";
import { agentUnit } from "./fixture.mjs";
import { agentCard, postFromPage, sessionToken } from "./pages.mjs";

const run = withConsole();

const stopNow = { agent: "0", action: "stop", confirm: "yes" };

test("a viewer has no action and its forged stop is refused", async () => {
    const { web, browser } = run;
    const { page } = browser;
    await logon(page, web.url, web.viewer);
    const card = agentCard(page, web.sender);
    await card.waitFor();
    assert.equal(await page.getByRole("button", { name: /serviço/ }).count(), 0);
    const answer = await postFromPage(page, "/api/service", stopNow, await sessionToken(page));
    assert.equal(answer.status, 403);
    assert.equal(answer.body.erro, "Sua conta não tem permissão para esta ação.");
    await page.getByRole("button", { name: "Sair" }).click();
    await page.getByRole("heading", { name: "Entrar" }).waitFor();
});

test("a POST without the CSRF token, or with a wrong one, is refused", async () => {
    const { web, browser } = run;
    const { page } = browser;
    await logon(page, web.url, web.operator);
    await agentCard(page, web.sender).getByRole("button", { name: "Parar serviço (encerrar)" })
        .waitFor();
    for (const token of [undefined, "", "0".repeat(32), `${await sessionToken(page)}x`]) {
        const answer = await postFromPage(page, "/api/service", stopNow, token);
        assert.equal(answer.status, 403, `token ${token}`);
        assert.equal(answer.body.erro, "Token CSRF ausente ou inválido.");
    }
    // The logoff is a POST too.
    assert.equal((await postFromPage(page, "/api/logoff", {})).status, 403);
    assert.deepEqual(web.unitRequests().filter((call) => call.startsWith("stop")), []);
    assert.ok(web.unitRunning(agentUnit));
    assert.deepEqual(browser.problems, []);
});
