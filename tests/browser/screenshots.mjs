// The web console's pages as PNGs for a reviewer: node screenshots.mjs OUTPUT_FOLDER.
// The same walk as the accessibility check, at a laptop's size and a phone's.

import fs from "node:fs";
import path from "node:path";
import { launch } from "./browser.mjs";
import { Console } from "./fixture.mjs";
import { prepareDay, tour } from "./tour.mjs";

const out = process.argv[2];
if (!out) {
    console.error("usage: node screenshots.mjs OUTPUT_FOLDER");
    process.exit(2);
}
fs.mkdirSync(out, { recursive: true });
const web = new Console();
try {
    await prepareDay(web);
    for (const [width, height] of [[1366, 768], [400, 800]]) {
        const browser = await launch({ width, height });
        try {
            await tour(web, browser.page, async (name) => {
                const file = path.join(out, `console-${name}-${width}x${height}.png`);
                // A modal dialog covers the window, not the whole page.
                await browser.page.screenshot({ path: file, fullPage: name !== "confirm-stop" });
                console.log(file);
            });
        } finally {
            await browser.close();
        }
    }
} finally {
    await web.stop();
}
