// axe-core on every page of the console, with content on it (events, an error, a dialog open),
// at a laptop's size and a phone's: no serious or critical violation.

import assert from "node:assert/strict";
import { createRequire } from "node:module";
import fs from "node:fs";
import { after, before, test } from "node:test";
import { launch } from "./browser.mjs";
import { Console } from "./fixture.mjs";
import { prepareDay, tour } from "./tour.mjs";

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"),
                                  "utf8");

let web;

before(async () => {
    web = new Console();
    await prepareDay(web);
});

after(async () => {
    await web?.stop();
});

// Evaluated, not added as a script tag: the page's policy rightly refuses inline scripts.
async function violations(page) {
    await page.evaluate(axeSource);
    const result = await page.evaluate(() => window.axe.run(document, {
        runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "best-practice"] },
    }));
    return result.violations
        .filter((v) => v.impact === "serious" || v.impact === "critical")
        .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

for (const [width, height] of [[1366, 768], [400, 800]]) {
    test(`no serious violation on any page at ${width}x${height}`, async () => {
        const browser = await launch({ width, height });
        try {
            const found = {};
            await tour(web, browser.page, async (name) => {
                const list = await violations(browser.page);
                if (list.length > 0) {
                    found[name] = list;
                }
            });
            assert.deepEqual(found, {});
            assert.deepEqual(browser.problems, []);
        } finally {
            await browser.close();
        }
    });
}
