// The frame every console test file shares: one fixture and one browser for the file, started
// before its tests and stopped after them, whatever happened in between.

import { after, before } from "node:test";
import { launch } from "./browser.mjs";
import { Console } from "./fixture.mjs";

// ready(web), when given, runs once everything is up, before the file's tests.
export function withConsole(ready) {
    const run = {};
    before(async () => {
        run.web = new Console();
        await run.web.startAgents();
        await run.web.startWeb();
        run.browser = await launch();
        if (ready) {
            await ready(run.web);
        }
    });
    after(async () => {
        await run.browser?.close();
        await run.web?.stop();
    });
    return run;
}
