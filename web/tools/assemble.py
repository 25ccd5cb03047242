#!/usr/bin/env python3
"""Puts the page together from its sources and the WebAssembly build.

Writes SITE/ (index.html, app.js, style.css, zonal.js, zonal.wasm, demo.bmp) for any static host,
and SINGLE, one HTML file with the style, the scripts, the wasm and the bundled picture inline,
which works opened straight from disk.
"""
import argparse
import base64
import pathlib
import re
import shutil


def inline_script(code: str) -> str:
    # An inline script ends at the first "</script"; none of ours may hold one.
    if re.search(r"</script", code, re.IGNORECASE):
        raise SystemExit("assemble.py: a script holds </script and cannot be inlined")
    return f"<script>\n{code}\n</script>"


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", type=pathlib.Path, required=True)
    parser.add_argument("--wasm-dir", type=pathlib.Path, required=True)
    parser.add_argument("--picture", type=pathlib.Path, required=True)
    parser.add_argument("--site", type=pathlib.Path, required=True)
    parser.add_argument("--single", type=pathlib.Path, required=True)
    args = parser.parse_args()

    html = (args.web / "index.html").read_text(encoding="utf-8")
    style = (args.web / "style.css").read_text(encoding="utf-8")
    app = (args.web / "app.js").read_text(encoding="utf-8")
    glue = (args.wasm_dir / "zonal.js").read_text(encoding="utf-8")
    wasm = (args.wasm_dir / "zonal.wasm").read_bytes()
    picture = args.picture.read_bytes()

    args.site.mkdir(parents=True, exist_ok=True)
    for name in ("index.html", "app.js", "style.css"):
        shutil.copyfile(args.web / name, args.site / name)
    shutil.copyfile(args.wasm_dir / "zonal.js", args.site / "zonal.js")
    shutil.copyfile(args.wasm_dir / "zonal.wasm", args.site / "zonal.wasm")
    shutil.copyfile(args.picture, args.site / "demo.bmp")

    link = '<link rel="stylesheet" href="style.css">'
    scripts = '<script src="zonal.js"></script>\n<script src="app.js"></script>'
    if link not in html or scripts not in html:
        raise SystemExit("assemble.py: index.html no longer has the expected style and scripts")
    bundled = (
        "window.ZONAL_BUNDLED = {\n"
        f'  wasm: "{base64.b64encode(wasm).decode("ascii")}",\n'
        f'  picture: "{base64.b64encode(picture).decode("ascii")}",\n'
        "};"
    )
    single = html.replace(link, f"<style>\n{style}\n</style>")
    single = single.replace(
        scripts, "\n".join([inline_script(bundled), inline_script(glue), inline_script(app)])
    )
    args.single.write_text(single, encoding="utf-8")


if __name__ == "__main__":
    main()
