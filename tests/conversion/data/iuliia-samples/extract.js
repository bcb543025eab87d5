// Writes one NAME.tsv per scheme of an unpacked iuliia npm package: its samples, one a line,
// the Cyrillic input, a tab, the Latin output. Run by hand when the package's version changes:
//   cd /tmp && npm pack iuliia && tar xzf iuliia-*.tgz
//   node extract.js /tmp/package
"use strict";
const fs = require("fs");
const path = require("path");

const packageDir = process.argv[2];
if (!packageDir) {
    console.error("usage: node extract.js UNPACKED_IULIIA_PACKAGE");
    process.exit(2);
}
const definitions = require(path.resolve(packageDir, "dist/cjs/generated/_definitions.js")).default;
const version = require(path.resolve(packageDir, "package.json")).version;

for (const scheme of definitions) {
    const lines = scheme.samples.map(([cyrillic, latin]) => {
        // A tab or a line end inside a sample would break the file's one-sample-a-line form.
        if (/[\t\r\n]/.test(cyrillic + latin))
            throw new Error(`${scheme.name}: a sample holds a tab or a line end`);
        return `${cyrillic}\t${latin}\n`;
    });
    fs.writeFileSync(path.join(__dirname, `${scheme.name}.tsv`), lines.join(""));
}
console.log(`iuliia ${version}: ${definitions.length} schemes`);
