// Debian's Chromium, found on the search path (or $CHROMIUM), driven by Playwright's core
// package, which never downloads a browser of its own. Each test gets a new empty profile.

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

function chromiumPath() {
    if (process.env.CHROMIUM) {
        return process.env.CHROMIUM;
    }
    for (const name of ["chromium", "chromium-browser"]) {
        try {
            return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
        } catch {
            // not this one
        }
    }
    throw new Error("chromium not found on PATH (scripts/install-deps.sh test installs it)");
}

// The machine has no network beyond loopback: the browser is told not to reach for any.
const kFlags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync"];

export async function launch({ width = 1366, height = 768 } = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "orbel-web-chromium-"));
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: chromiumPath(),
        headless: true,
        args: kFlags,
        viewport: { width, height },
        locale: "pt-BR",
        acceptDownloads: true,
    });
    const problems = [];
    const watch = (page) => {
        page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
        page.on("console", (message) => {
            // The answers the console expects and handles: not logged on, refused, a question.
            const expected = /Failed to load resource: .* status of (401|403|409)/;
            if (message.type() === "error" && !expected.test(message.text())) {
                problems.push(`console: ${message.text()}`);
            }
        });
    };
    context.on("page", watch);
    const page = context.pages()[0] || (await context.newPage());
    watch(page);
    return {
        context,
        page,
        // Script errors and refused resources (a CSP violation is one) the pages caused.
        problems,
        async close() {
            await context.close();
            fs.rmSync(profile, { recursive: true, force: true });
        },
    };
}

export async function logon(page, url, account) {
    await page.goto(url);
    await page.getByLabel("Usuário").fill(account.user);
    await page.getByLabel("Senha").fill(account.password);
    await page.getByRole("button", { name: "Entrar" }).click();
    await page.getByRole("heading", { name: "Visão geral" }).waitFor();
}
