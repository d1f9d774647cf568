// One conversion by an npm peer of the field, for bench/compare_speed.sh: reads FILE as UTF-8,
// converts it whole and writes the result to standard output.
//
//   node peer-convert.cjs PEER CONFIGURATION FILE     (PEER: simplecc-wasm or opencc-js)
//
// NODE_PATH names the folder the peers were installed into. Exits 3 when the peer does not
// offer the configuration, so that the bench leaves its column empty.
'use strict';
const fs = require('fs');

const [peer, configuration, file] = process.argv.slice(2);

// opencc-js names a conversion by the locales of its two sides.
const openccJsLocales = {
    s2t: ['cn', 't'], t2s: ['t', 'cn'], s2tw: ['cn', 'tw'], tw2s: ['tw', 'cn'],
    s2hk: ['cn', 'hk'], hk2s: ['hk', 'cn'], s2twp: ['cn', 'twp'], tw2sp: ['twp', 'cn'],
    s2hkp: ['cn', 'hkp'], hk2sp: ['hkp', 'cn'], t2tw: ['t', 'tw'], tw2t: ['tw', 't'],
    t2hk: ['t', 'hk'], hk2t: ['hk', 't'], t2jp: ['t', 'jp'], jp2t: ['jp', 't'],
};

function converterOf() {
    if (peer === 'simplecc-wasm') {
        const { simplecc } = require('simplecc-wasm');
        try {
            simplecc('发', configuration);
        } catch (error) {
            return null;
        }
        return (text) => simplecc(text, configuration);
    }
    if (peer === 'opencc-js') {
        const locales = openccJsLocales[configuration];
        if (!locales)
            return null;
        const OpenCC = require('opencc-js');
        return OpenCC.Converter({ from: locales[0], to: locales[1] });
    }
    throw new Error(`unknown peer ${peer}`);
}

const convert = converterOf();
if (!convert)
    process.exit(3);
const output = convert(fs.readFileSync(file, 'utf8'));
fs.writeSync(1, output);
