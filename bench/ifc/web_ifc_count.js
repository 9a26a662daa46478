// Opens an IFC file with web-ifc, streams all meshes and prints the triangle
// count per product class and the time taken; the yardstick for the IFC
// import. With --json it prints one JSON line that also holds, per product
// (by its #number), its class, name, triangles and bounding box in the
// file's own units and axes (z up, no unit scaling, no shift to the origin).
// --segments N sets the segments of a full circle for every product.
// The web-ifc folder (a node_modules folder holding web-ifc) is the first of
// --webifc DIR and WEBIFC_DIR; without it the script fails with exit code 2.
//   node web_ifc_count.js file.ifc [--json] [--segments N] [--webifc DIR]
const fs = require('fs');
const path = require('path');

function option(name) {
    const at = process.argv.indexOf(name);
    return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : undefined;
}

const dir = option('--webifc') || process.env.WEBIFC_DIR;
if (!dir || !fs.existsSync(path.join(dir, 'web-ifc', 'web-ifc-api-node.js'))) {
    console.error(`web-ifc not found: ${dir ? dir + ' holds no web-ifc' : 'no --webifc DIR or WEBIFC_DIR'}`);
    process.exit(2);
}
const WebIFC = require(path.join(dir, 'web-ifc', 'web-ifc-api-node.js'));

async function main() {
    const file = process.argv[2];
    const json = process.argv.includes('--json');
    const settings = { COORDINATE_TO_ORIGIN: false };
    const segmentsText = option('--segments');
    if (segmentsText !== undefined) {
        const segments = Number(segmentsText);
        if (!Number.isInteger(segments) || segments < 3) {
            console.error(`--segments wants a whole number of at least 3, not ${segmentsText}`);
            process.exit(2);
        }
        settings.CIRCLE_SEGMENTS = segments;
    }
    if (!file || !fs.existsSync(file)) {
        console.error(`no such file: ${file}`);
        process.exit(2);
    }
    const api = new WebIFC.IfcAPI();
    await api.Init();
    const t0 = process.hrtime.bigint();
    const data = fs.readFileSync(file);
    const model = api.OpenModel(data, settings);
    if (model < 0) {
        console.error(`web-ifc cannot open ${file}`);
        process.exit(2);
    }
    const perClass = {};
    const perProduct = {};
    let total = 0, meshes = 0;
    // Meshes come in the file's units (no linear scaling) and web-ifc's y-up
    // frame: x' = x, y' = z, z' = -y.
    api.StreamAllMeshes(model, (mesh) => {
        const line = api.GetLine(model, mesh.expressID);
        const cls = api.GetNameFromTypeCode(line.type);
        let tris = 0;
        const box = [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
        const geoms = mesh.geometries;
        for (let i = 0; i < geoms.size(); i++) {
            const pg = geoms.get(i);
            const g = api.GetGeometry(model, pg.geometryExpressID);
            const count = g.GetIndexDataSize() / 3;
            tris += count;
            if (json && count > 0) {
                const v = api.GetVertexArray(g.GetVertexData(), g.GetVertexDataSize());
                const m = pg.flatTransformation;
                for (let k = 0; k + 2 < v.length; k += 6) {
                    const x = v[k], y = v[k + 1], z = v[k + 2];
                    const X = m[0] * x + m[4] * y + m[8] * z + m[12];
                    const Y = m[1] * x + m[5] * y + m[9] * z + m[13];
                    const Z = m[2] * x + m[6] * y + m[10] * z + m[14];
                    const p = [X, -Z, Y];
                    for (let a = 0; a < 3; a++) {
                        if (p[a] < box[a]) box[a] = p[a];
                        if (p[a] > box[a + 3]) box[a + 3] = p[a];
                    }
                }
            }
            g.delete();
        }
        const c = perClass[cls] || (perClass[cls] = { products: 0, triangles: 0 });
        c.products++;
        c.triangles += tris;
        const name = line.Name && typeof line.Name.value === 'string' ? line.Name.value : '';
        const entry = { cls, name, triangles: tris, parts: geoms.size() };
        if (tris > 0)
            entry.box = box;
        perProduct[mesh.expressID] = entry;
        total += tris;
        meshes++;
    }, false);
    const t1 = process.hrtime.bigint();
    const seconds = Number(t1 - t0) / 1e9;
    const peak = process.memoryUsage().rss;
    api.CloseModel(model);
    if (json) {
        console.log(JSON.stringify({ seconds, meshes, total, perClass, perProduct, peakRss: peak }));
        return;
    }
    console.log(`open+tessellate ${seconds.toFixed(3)} s, rss ${(peak / 1048576).toFixed(1)} MiB`);
    for (const k of Object.keys(perClass).sort())
        console.log(`${k.padEnd(28)} ${String(perClass[k].products).padStart(4)} ${String(perClass[k].triangles).padStart(8)}`);
    console.log(`total ${meshes} meshes ${total} triangles`);
}
main().catch((e) => {
    console.error(`web-ifc failed: ${e && e.message ? e.message : e}`);
    process.exit(2);
});
