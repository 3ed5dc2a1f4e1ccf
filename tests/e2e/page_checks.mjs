// What the browser scripts share: a failed expectation, and the monitoring link of the site's
// own page switched on and off, its text following each click.

export function check(condition, message) {
  if (!condition) throw new Error(message);
}

// Clicks the page's monitoring link twice; each click must be answered by a URL starting with
// `answeredUrl` (the link carries the session's token) and turn the link's text over.
export async function toggleMonitoringTwice(page, answeredUrl) {
  for (const expected of ["Stop Monitoring", "Start Monitoring"]) {
    await Promise.all([
      page.waitForResponse((r) => r.url().startsWith(answeredUrl) && r.status() === 200),
      page.locator("#monitoring").click(),
    ]);
    await page.waitForFunction((t) => document.getElementById("monitoring")?.textContent === t,
                               expected, { timeout: 10000 });
  }
}
