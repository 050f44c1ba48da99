// Runs the Khronos glTF Validator on one .glb or .gltf file, its buffers and
// images read from beside it. Prints each issue as "SEVERITY CODE POINTER
// MESSAGE" and exits 1 when there is an error or a warning, 0 otherwise; an
// image that is not there is only reported.
// Usage: node validate_gltf.js VALIDATOR_DIR FILE
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require(process.argv[2]);
const file = process.argv[3];
const severities = ['ERROR', 'WARNING', 'INFO', 'HINT'];

validator
    .validateBytes(new Uint8Array(fs.readFileSync(file)), {
        uri: path.basename(file),
        maxIssues: 0,
        externalResourceFunction: (uri) =>
            new Promise((resolve, reject) => {
                fs.readFile(path.join(path.dirname(file), decodeURIComponent(uri)),
                            (error, data) => (error ? reject(error.toString())
                                                    : resolve(new Uint8Array(data))));
            }),
    })
    .then((report) => {
        let failed = false;
        for (const m of report.issues.messages) {
            // An image that no texture folder supplied is left unchecked.
            const missingImage = m.code === 'IO_ERROR' && m.pointer.startsWith('/images/') &&
                                 m.message.includes('ENOENT');
            const severity = missingImage ? 'INFO' : severities[m.severity];
            if (severity === 'ERROR' || severity === 'WARNING') failed = true;
            console.log(`${severity} ${m.code} ${m.pointer || ''} ${m.message}`);
        }
        process.exit(failed ? 1 : 0);
    }, (error) => {
        console.log(`ERROR ${error}`);
        process.exit(1);
    });
