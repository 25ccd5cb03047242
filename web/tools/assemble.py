#!/usr/bin/env python3
"""Puts the page together from its sources and the WebAssembly build.

Writes SITE/ (index.html, the style sheets under styles/, the script's modules under app/,
worker.js, zonal.js, zonal.wasm, demo.bmp) for any static host, and SINGLE, one HTML file with the
style sheets (in index.html's order, as one style element), the scripts,
the wasm and the bundled picture inline, which works opened straight from disk. There the worker's
script sits in a script element the browser does not run (type text/plain), beside zonal.js's:
the page starts the worker from a Blob of the two.

A page opened from disk cannot load module scripts, so the single file carries the modules bundled
into one classic script: each module once, after the modules it imports (the order in which the
browser runs them), in one shared scope, with its import lines dropped and its export keywords
taken off. That is only sound for the plain subset of modules the page is written in, which
bundle() checks rather than assumes:
  - imports are `import {a, b} from './x.js';` or `import './x.js';`, relative, of names the
    module exports, never renamed, with no loop between modules;
  - exports are `export` before a function, class, const or let declaration;
  - top-level declarations start at the beginning of a line and declare one name each, and no two
    modules declare the same name (in one scope they would be one variable).
Anything else stops the build with the file and what it holds.
"""
import argparse
import base64
import pathlib
import re
import shutil
from typing import NoReturn

ENTRY = "app/main.js"  # relative to the web folder, as index.html loads it

NAME = r"[A-Za-z_$][\w$]*"
IMPORT = re.compile(r"^import\s*(?:\{([^}]*)\}\s*from\s*)?'([^']+)';[ \t]*\n?", re.MULTILINE)
EXPORT = re.compile(r"^export\s+(?=(?:async\s+)?function\b|class\b|const\b|let\b)", re.MULTILINE)
DECLARATION = re.compile(
    rf"^(?:export\s+)?(?:(?:async\s+)?function\*?\s*|class\s+|(?:const|let|var)\s+)({NAME})",
    re.MULTILINE)


def fail(path: pathlib.Path, what: str) -> NoReturn:
    raise SystemExit(f"assemble.py: {path}: {what}")


class Module:
    def __init__(self, path: pathlib.Path):
        self.path = path
        source = path.read_text(encoding="utf-8")
        self.imports = []  # (module path, [names])
        for match in IMPORT.finditer(source):
            target = match.group(2)
            if not target.startswith(("./", "../")):
                fail(path, f"imports '{target}': only the page's own modules, by relative path")
            names = [n.strip() for n in (match.group(1) or "").split(",") if n.strip()]
            for name in names:
                if not re.fullmatch(NAME, name):
                    fail(path, f"imports '{name}': names are imported as they are, not renamed")
            self.imports.append(((path.parent / target).resolve(), names))
        self.code = EXPORT.sub("", IMPORT.sub("", source))
        for line in self.code.splitlines():
            if re.match(r"\s*(import|export)\b", line):
                fail(path, f"holds an import or export that cannot be bundled: {line.strip()}")
        if re.search(r"\bimport\s*[(.]", self.code):
            fail(path, "holds import() or import.meta, which cannot be bundled")
        if re.search(r"^(?:const|let|var)\s*[\[{]", self.code, re.MULTILINE):
            fail(path, "destructures at the top level: declare one name at a time")
        self.declared = DECLARATION.findall(source)
        self.exported = set(
            re.findall(rf"^export\s+(?:(?:async\s+)?function\*?\s*|class\s+|(?:const|let)\s+)({NAME})",
                       source, re.MULTILINE))


def bundle(web: pathlib.Path) -> tuple[str, list[pathlib.Path]]:
    """The modules reached from ENTRY as one classic script, and their paths in the order run."""
    root = web.resolve()
    modules: dict[pathlib.Path, Module] = {}
    order: list[Module] = []
    visiting: list[pathlib.Path] = []

    def visit(path: pathlib.Path) -> None:
        if path in visiting:
            loop = visiting[visiting.index(path):] + [path]
            fail(path, "is in a loop of imports: " + " -> ".join(p.name for p in loop))
        if path in modules:
            return
        if root not in path.parents or not path.is_file():
            fail(path, "is imported but is not a file of the page")
        visiting.append(path)
        module = modules[path] = Module(path)
        for dependency, names in module.imports:
            visit(dependency)
            missing = [n for n in names if n not in modules[dependency].exported]
            if missing:
                fail(path, f"imports {', '.join(missing)}, which {dependency.name} does not export")
        visiting.pop()
        order.append(module)

    visit(root / ENTRY)
    owners: dict[str, pathlib.Path] = {}
    for module in order:
        imported = {name for _, names in module.imports for name in names}
        for name in module.declared:
            if name in imported:
                fail(module.path, f"declares {name}, which it also imports")
            if name in owners:
                fail(module.path, f"declares {name}, as {owners[name].name} does: rename one")
            owners[name] = module.path
    parts = [f"// ----- {m.path.relative_to(root)} -----\n{m.code.strip()}\n" for m in order]
    script = "(function () {\n'use strict';\n\n" + "\n".join(parts) + "})();"
    return script, [m.path for m in order]


def inline_script(code: str, attributes: str = "") -> str:
    # An inline script ends at the first "</script"; none of ours may hold one.
    if re.search(r"</script", code, re.IGNORECASE):
        raise SystemExit("assemble.py: a script holds </script and cannot be inlined")
    return f"<script{attributes}>\n{code}\n</script>"


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", type=pathlib.Path, required=True)
    parser.add_argument("--wasm-dir", type=pathlib.Path, required=True)
    parser.add_argument("--picture", type=pathlib.Path, required=True)
    parser.add_argument("--site", type=pathlib.Path, required=True)
    parser.add_argument("--single", type=pathlib.Path, required=True)
    args = parser.parse_args()

    html = (args.web / "index.html").read_text(encoding="utf-8")
    # The style sheets, a file per part of the page, in the order index.html links them (the
    # cascade's order): their links must stand together, one to a line.
    links = re.findall(r'<link rel="stylesheet" href="(styles/[\w-]+\.css)">\n', html)
    link_block = "".join(f'<link rel="stylesheet" href="{name}">\n' for name in links)
    if not links or link_block not in html:
        raise SystemExit("assemble.py: index.html's style sheets no longer stand together")
    style = "\n".join((args.web / name).read_text(encoding="utf-8") for name in links)
    app, modules = bundle(args.web)
    glue = (args.wasm_dir / "zonal.js").read_text(encoding="utf-8")
    worker = (args.web / "worker.js").read_text(encoding="utf-8")
    wasm = (args.wasm_dir / "zonal.wasm").read_bytes()
    picture = args.picture.read_bytes()

    args.site.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(args.web / "index.html", args.site / "index.html")
    # The style sheets as they are; sheets no longer linked go.
    shutil.rmtree(args.site / "styles", ignore_errors=True)
    (args.site / "styles").mkdir()
    for name in links:
        shutil.copyfile(args.web / name, args.site / name)
    (args.site / "style.css").unlink(missing_ok=True)  # the one sheet before it was split
    # The modules as they are: a served page loads them itself. Modules no longer used go.
    shutil.rmtree(args.site / "app", ignore_errors=True)
    for path in modules:
        target = args.site / path.relative_to(args.web.resolve())
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(path, target)
    (args.site / "app.js").unlink(missing_ok=True)  # the script before it was split in modules
    shutil.copyfile(args.web / "worker.js", args.site / "worker.js")
    shutil.copyfile(args.wasm_dir / "zonal.js", args.site / "zonal.js")
    shutil.copyfile(args.wasm_dir / "zonal.wasm", args.site / "zonal.wasm")
    shutil.copyfile(args.picture, args.site / "demo.bmp")

    scripts = f'<script src="zonal.js"></script>\n<script type="module" src="{ENTRY}"></script>'
    if scripts not in html:
        raise SystemExit("assemble.py: index.html no longer has the expected scripts")
    bundled = (
        "window.ZONAL_BUNDLED = {\n"
        f'  wasm: "{base64.b64encode(wasm).decode("ascii")}",\n'
        f'  picture: "{base64.b64encode(picture).decode("ascii")}",\n'
        "};"
    )
    single = html.replace(link_block, f"<style>\n{style}\n</style>\n")
    single = single.replace(
        scripts, "\n".join([inline_script(bundled), inline_script(glue, ' id="zonal-glue"'),
                             inline_script(worker, ' type="text/plain" id="zonal-worker"'),
                             inline_script(app)])
    )
    args.single.write_text(single, encoding="utf-8")


if __name__ == "__main__":
    main()
