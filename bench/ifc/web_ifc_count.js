// Opens an IFC file with web-ifc, streams all meshes and prints the triangle
// count per product class and the time taken; the yardstick for the IFC
// import. The web-ifc folder comes from WEBIFC_DIR (a node_modules folder);
// the script says so and exits 0 when it is absent.
//   WEBIFC_DIR=/path/node_modules node web_ifc_count.js file.ifc [--json]
const fs = require('fs');
const path = require('path');
const dir = process.env.WEBIFC_DIR;
if (!dir || !fs.existsSync(path.join(dir, 'web-ifc'))) {
    console.log('skipped: WEBIFC_DIR does not hold web-ifc');
    process.exit(0);
}
const WebIFC = require(path.join(dir, 'web-ifc', 'web-ifc-api-node.js'));

async function main() {
    const file = process.argv[2];
    const json = process.argv.includes('--json');
    const api = new WebIFC.IfcAPI();
    await api.Init();
    const t0 = process.hrtime.bigint();
    const data = fs.readFileSync(file);
    const model = api.OpenModel(data, { COORDINATE_TO_ORIGIN: false });
    const perClass = {};
    const perProduct = {};
    let total = 0, meshes = 0;
    api.StreamAllMeshes(model, (mesh) => {
        const line = api.GetLine(model, mesh.expressID);
        const cls = api.GetNameFromTypeCode(line.type);
        let tris = 0;
        const geoms = mesh.geometries;
        for (let i = 0; i < geoms.size(); i++) {
            const g = api.GetGeometry(model, geoms.get(i).geometryExpressID);
            tris += g.GetIndexDataSize() / 3;
            g.delete();
        }
        const c = perClass[cls] || (perClass[cls] = { products: 0, triangles: 0 });
        c.products++;
        c.triangles += tris;
        perProduct[mesh.expressID] = { cls, triangles: tris, parts: geoms.size() };
        total += tris;
        meshes++;
    });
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
main();
