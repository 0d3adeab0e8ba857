#!/usr/bin/env python3
"""Which share of the build a change to a header rebuilds.

Reads the dependencies the compiler recorded for every object of a built tree (`ninja -t deps`) and
prints, for each header, how many objects list it: of all objects, and of the game's own libraries
(src/ but the server). Nothing is rebuilt; build the tree first.
Usage: bench/rebuild_share.py [--build build/release] [HEADER ...]   (default: the engine's headers)
"""
import argparse, subprocess

ENGINE = ["Engine.h", "GameObject.h", "Behaviour.h", "Routine.h", "RoutineScheduler.h", "FadeService.h",
          "SceneRegistry.h", "Random.h", "Event.h", "Singleton.h", "Template.h", "Object.h"]

def objects(build):
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True, text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":")[0]
            deps[current] = []
        elif line.strip() and current:
            deps[current].append(line.strip())
    return {k: v for k, v in deps.items() if k.endswith(".o")}

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/release")
    parser.add_argument("headers", nargs="*")
    args = parser.parse_args()
    headers = args.headers or ["platform/core/" + h for h in ENGINE]
    every = objects(args.build)
    game = {k: v for k, v in every.items() if k.startswith("src/") and not k.startswith("src/server")}
    for header in headers:
        share = lambda objs: sum(1 for d in objs.values() if any(p.endswith("/" + header) for p in d))
        a, g = share(every), share(game)
        print(f"{header:36} all {a:4}/{len(every)} = {100 * a / len(every):3.0f}%   "
              f"game {g:4}/{len(game)} = {100 * g / len(game):3.0f}%")

if __name__ == "__main__":
    main()
