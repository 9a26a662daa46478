// Opens an IFC file with web-ifc, streams all meshes and prints the triangle
// count per product class and the time taken; the yardstick for the IFC
// import. With --json it prints one JSON line that also holds, per product
// (by its #number), its class, name, triangles, bounding box and volume in
// the file's own units and axes (z up, no unit scaling, no shift to the
// origin). The volume is the sum of the signed tetrahedra the triangles span
// with the product's first corner.
// The time is that of reading the file, OpenModel and StreamAllMeshes with
// each mesh's vertex and index arrays fetched, as the import's time covers
// reading, triangulating and handing over the meshes; working out the
// boxes and volumes is left out of it, as the import's measuring is.
// --warm N opens and meshes the file N times before the timed run, so that
// web-ifc is timed warm, as the import is timed in a process that has run
// before.
// --segments N sets the segments of a full circle for every product.
// The web-ifc folder (a node_modules folder holding web-ifc) is the first of
// --webifc DIR and WEBIFC_DIR; without it the script fails with exit code 2.
//   node web_ifc_count.js file.ifc [--json] [--segments N] [--warm N] [--webifc DIR]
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
    const warmText = option('--warm');
    const warm = warmText === undefined ? 0 : Number(warmText);
    if (!Number.isInteger(warm) || warm < 0) {
        console.error(`--warm wants a whole number of at least 0, not ${warmText}`);
        process.exit(2);
    }
    const api = new WebIFC.IfcAPI();
    await api.Init();
    for (let w = 0; w < warm; w++) {
        const model = api.OpenModel(fs.readFileSync(file), settings);
        if (model < 0)
            break;
        api.StreamAllMeshes(model, (mesh) => {
            const geoms = mesh.geometries;
            for (let i = 0; i < geoms.size(); i++) {
                const g = api.GetGeometry(model, geoms.get(i).geometryExpressID);
                api.GetVertexArray(g.GetVertexData(), g.GetVertexDataSize());
                api.GetIndexArray(g.GetIndexData(), g.GetIndexDataSize());
                g.delete();
            }
        }, false);
        api.CloseModel(model);
    }
    const t0 = process.hrtime.bigint();
    let measuring = 0n;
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
        let tris = 0, volume = 0, origin = null;
        const box = [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
        const geoms = mesh.geometries;
        for (let i = 0; i < geoms.size(); i++) {
            const pg = geoms.get(i);
            const g = api.GetGeometry(model, pg.geometryExpressID);
            const count = g.GetIndexDataSize() / 3;
            tris += count;
            const v = api.GetVertexArray(g.GetVertexData(), g.GetVertexDataSize());
            const index = api.GetIndexArray(g.GetIndexData(), g.GetIndexDataSize());
            const m0 = process.hrtime.bigint();
            if (json && count > 0) {
                const m = pg.flatTransformation;
                const placed = new Float64Array((v.length / 6) * 3);
                for (let k = 0, q = 0; k + 2 < v.length; k += 6, q += 3) {
                    const x = v[k], y = v[k + 1], z = v[k + 2];
                    const X = m[0] * x + m[4] * y + m[8] * z + m[12];
                    const Y = m[1] * x + m[5] * y + m[9] * z + m[13];
                    const Z = m[2] * x + m[6] * y + m[10] * z + m[14];
                    const p = [X, -Z, Y];
                    for (let a = 0; a < 3; a++) {
                        placed[q + a] = p[a];
                        if (p[a] < box[a]) box[a] = p[a];
                        if (p[a] > box[a + 3]) box[a + 3] = p[a];
                    }
                }
                if (origin === null)
                    origin = [placed[3 * index[0]], placed[3 * index[0] + 1], placed[3 * index[0] + 2]];
                const corner = (i, a) => placed[3 * i + a] - origin[a];
                for (let t = 0; t + 2 < index.length; t += 3) {
                    const a = index[t], b = index[t + 1], c = index[t + 2];
                    const ax = corner(a, 0), ay = corner(a, 1), az = corner(a, 2);
                    const bx = corner(b, 0), by = corner(b, 1), bz = corner(b, 2);
                    const cx = corner(c, 0), cy = corner(c, 1), cz = corner(c, 2);
                    volume += (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) +
                               az * (bx * cy - by * cx)) / 6;
                }
            }
            measuring += process.hrtime.bigint() - m0;
            g.delete();
        }
        const c = perClass[cls] || (perClass[cls] = { products: 0, triangles: 0 });
        c.products++;
        c.triangles += tris;
        const name = line.Name && typeof line.Name.value === 'string' ? line.Name.value : '';
        const entry = { cls, name, triangles: tris, parts: geoms.size() };
        if (tris > 0) {
            entry.box = box;
            entry.volume = volume;
        }
        perProduct[mesh.expressID] = entry;
        total += tris;
        meshes++;
    }, false);
    const t1 = process.hrtime.bigint();
    const seconds = Number(t1 - t0 - measuring) / 1e9;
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
