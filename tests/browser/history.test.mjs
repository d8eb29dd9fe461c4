// The history finds a sent file by its name (whole or with wildcards), the filters leave out
// what they should, and the CSV export holds what the filters show.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { logon } from "./browser.mjs";
import { withConsole } from "./harness.mjs";
import { eventually } from "./fixture.mjs";

const name = "HIST0001.TXT";
const run = withConsole(async (web) => {
    web.drop(name, "linha do histórico\n");
    await eventually(`${name} received`,
                     () => fs.existsSync(path.join(web.demo, "recebe/entrada", name)), 120000);
});

// The sending agent's history database, once its first row is written.
async function keepsHistory(web) {
    return eventually("the sender's history", () => fs.existsSync(
        path.join(web.sender, "Historico.db")), 15000).catch(() => false);
}

async function search(page, { file, errors = false }) {
    await page.getByLabel("Nome do arquivo").fill(file);
    await page.getByLabel("Somente erros").setChecked(errors);
    await page.getByRole("button", { name: "Filtrar" }).click();
    // The line under the filters answers each query, "Consultando..." meanwhile.
    const answer = page.locator("#lbHistorico");
    const said = await eventually("the query's answer", async () => {
        const text = await answer.textContent();
        return text && !text.startsWith("Consultando") ? text : undefined;
    });
    const rows = page.getByRole("table", { name: "Arquivos transferidos" }).getByRole("row")
        .filter({ hasText: name });
    return { count: () => rows.count(), said };
}

test("history finds the sent file by name, filters and exports it", async (t) => {
    const { web, browser } = run;
    if (!(await keepsHistory(web))) {
        t.skip("this build's agent keeps no transfer history");
        return;
    }
    const { page } = browser;
    await logon(page, web.url, web.operator);
    await page.getByRole("link", { name: "Histórico" }).click();
    await page.getByRole("heading", { name: "Histórico" }).waitFor();
    await page.getByLabel("Pasta de dados").selectOption({ label: web.sender });

    // The agent writes its history line once the service confirmed the file.
    let said = "";
    await eventually("the file in the history", async () => {
        const found = await search(page, { file: name });
        said = found.said;
        return (await found.count()) === 1;
    }, 60000, 1000).catch((error) => {
        throw new Error(`${error.message} (the page said: ${said})`);
    });
    for (const [filters, expected] of [
        [{ file: "hist????.txt" }, 1],
        [{ file: "HIST*" }, 1],
        [{ file: "OUTRO*" }, 0],
        [{ file: name, errors: true }, 0],
    ]) {
        assert.equal(await (await search(page, filters)).count(), expected,
                     JSON.stringify(filters));
    }

    await search(page, { file: "HIST*" });
    const [download] = await Promise.all([
        page.waitForEvent("download"),
        page.getByRole("link", { name: "Exportar CSV" }).click(),
    ]);
    const csv = fs.readFileSync(await download.path(), "utf8");
    const lines = csv.trim().split(/\r?\n/);
    assert.ok(lines.length === 2, `a header and one row: ${csv}`);
    assert.ok(lines[1].includes(name), csv);
    assert.deepEqual(browser.problems, []);
});
