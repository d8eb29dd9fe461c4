// A file dropped into a sending agent's outbox shows its lines in the kind's page as they are
// published, without a reload; when the file-exchange service goes away the agent's error lines
// are highlighted and kept in the errors list.

import assert from "node:assert/strict";
import { test } from "node:test";
import { logon } from "./browser.mjs";
import { withConsole } from "./harness.mjs";
import { agentUnit, eventually } from "./fixture.mjs";
import { agentCard, detailsRows, openKind, uploadsCaption } from "./pages.mjs";

const run = withConsole();

test("a dropped file's lines appear live, and errors stay listed", async () => {
    const { web, browser } = run;
    const { page } = browser;
    await logon(page, web.url, web.operator);
    const card = agentCard(page, web.sender);
    await openKind(page, card, uploadsCaption);
    const before = await detailsRows(page).count();

    web.drop("VIVO0001.TXT", "conteúdo de teste\n");
    const line = detailsRows(page).filter({ hasText: "VIVO0001.TXT" }).first();
    await line.waitFor({ timeout: 90000 });
    assert.ok(await detailsRows(page).count() > before, "the list grew without a reload");
    assert.match(await line.textContent(), /DEMO/, "the aggregate list names the task");
    // The task list shows the task with its last event.
    const task = page.getByRole("table", { name: "Tarefas" }).getByRole("row", { name: /DEMO/ });
    await task.getByText("Ativa", { exact: true }).waitFor();

    // Per task: the event is on the task's own page, not in "Detalhes".
    await page.getByLabel("Agrega detalhes das tarefas").uncheck();
    await page.getByRole("tab", { name: "DEMO" }).click();
    await page.getByRole("tabpanel", { name: "DEMO" }).getByText("VIVO0001.TXT").first().waitFor();
    assert.equal(await detailsRows(page).filter({ hasText: "VIVO0001.TXT" }).count(), 0);
    await page.getByLabel("Agrega detalhes das tarefas").check();

    // The service goes away: the next file cannot be sent, and the error is kept.
    web.stopServer();
    web.drop("VIVO0002.TXT", "outro\n");
    const errors = page.getByRole("region", { name: /^Erros/ });
    await errors.getByRole("listitem").first().waitFor({ timeout: 90000 });
    const kept = await errors.getByRole("listitem").first().textContent();
    const highlighted = page.getByRole("tabpanel", { name: "Detalhes" }).locator("tr.erro");
    assert.ok(await highlighted.count() > 0, "the error line is highlighted in the list");
    // The agent's next activation deletes the pieces that held the error: the page keeps the
    // earlier lines under a mark, and the error in its list.
    const rows = await detailsRows(page).count();
    await detailsRows(page).filter({ hasText: "Nova ativação da sessão" }).last()
        .waitFor({ timeout: 60000 });
    await eventually("the new activation's lines", async () =>
        (await detailsRows(page).count()) > rows + 1);
    assert.equal(await errors.getByRole("listitem").first().textContent(), kept);
    assert.equal(await detailsRows(page).filter({ hasText: "VIVO0001.TXT" }).count() > 0, true,
                 "the first file's lines are still there");

    // The agent writes its first piece a moment after it emptied its folder; a page that looks
    // in between must still keep what it shows once the pieces come. Holding the agent stopped
    // with its folder emptied makes that moment as long as it takes the page to look.
    const marks = detailsRows(page).filter({ hasText: "Nova ativação da sessão" });
    web.systemctl(["stop", "--", `${agentUnit}.service`]);
    await eventually("the agent stopped", () => !web.unitRunning(agentUnit));
    const marked = await marks.count();
    web.emptySessionFolder("TrUplEsp");
    await eventually("the emptied folder's mark", async () => (await marks.count()) > marked);
    const shown = await detailsRows(page).count();
    web.systemctl(["start", "--no-block", "--", `${agentUnit}.service`]);
    await eventually("the started agent's lines", async () =>
        (await detailsRows(page).count()) > shown, 60000);
    assert.equal(await detailsRows(page).filter({ hasText: "VIVO0001.TXT" }).count() > 0, true,
                 "the first file's lines outlive a folder seen empty");
    assert.equal(await errors.getByRole("listitem").first().textContent(), kept);

    // Arranged again per task and back: the server no longer has the earlier activations'
    // lines, and the page still shows them, under their marks.
    await page.getByLabel("Agrega detalhes das tarefas").uncheck();
    await page.getByRole("tab", { name: "DEMO" }).click();
    const memo = page.getByRole("tabpanel", { name: "DEMO" });
    await memo.getByText("Nova ativação da sessão").first().waitFor();
    assert.ok(await memo.getByText("VIVO0001.TXT").count() > 0, "per task, the first file's lines");
    await page.getByLabel("Agrega detalhes das tarefas").check();
    await marks.first().waitFor();
    assert.ok(await detailsRows(page).filter({ hasText: "VIVO0001.TXT" }).count() > 0,
              "aggregated again, the first file's lines");
    assert.deepEqual(browser.problems, []);
});
