#!/usr/bin/env python3
"""Verification throughput and latency of tessaroo-server's workers, beside the game's own replay.

Starts a private PostgreSQL cluster and a server in a temporary folder, plays N matches of the default
rules with the game's bot on tickets of a practice tournament, and measures:
  - the game alone: `tessaroo --headless --replay LOG` and `tessaroo --verify LOG`, one after another (one core);
  - W workers draining the queue of the N submissions (matches per second; per worker);
  - an idle queue: submission answered to verdict recorded, for single submissions.
Usage: bench/server_verify.py [--matches N] [--workers 1,2,4] [--build build/release]
"""
import argparse, base64, gzip, json, os, shutil, socket, subprocess, sys, tempfile, time, urllib.request

def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw)

def free_port():
    s = socket.socket(); s.bind(("127.0.0.1", 0)); p = s.getsockname()[1]; s.close(); return p

class Cluster:
    def __init__(self, folder):
        self.folder = folder
        bins = sorted(d for d in os.listdir("/usr/lib/postgresql"))
        self.bin = f"/usr/lib/postgresql/{bins[-1]}/bin"
        self.as_pg = ["runuser", "-u", "postgres", "--"] if os.geteuid() == 0 else []
        if os.geteuid() == 0:
            shutil.chown(folder, "postgres", "postgres")
        run(self.as_pg + [f"{self.bin}/initdb", "-D", f"{folder}/data", "-U", "tessaroo", "--auth-local=trust", "-E", "UTF8"])
        run(self.as_pg + [f"{self.bin}/pg_ctl", "-D", f"{folder}/data", "-l", f"{folder}/pg.log", "-w", "-o",
                          f"-c listen_addresses='' -c unix_socket_directories='{folder}' -c max_connections=200", "start"])
        run(self.as_pg + [f"{self.bin}/createdb", "-h", folder, "-U", "tessaroo", "tessaroo"])
        self.url = f"postgresql://tessaroo@/tessaroo?host={folder}"
    def psql(self, sql):
        return run(self.as_pg + [f"{self.bin}/psql", "-h", self.folder, "-U", "tessaroo", "-d", "tessaroo", "-tAc", sql]).stdout.strip()
    def stop(self):
        subprocess.run(self.as_pg + [f"{self.bin}/pg_ctl", "-D", f"{self.folder}/data", "-m", "fast", "-w", "stop"], capture_output=True)

def call(base, method, path, body=None, token=None):
    req = urllib.request.Request(base + path, method=method, data=json.dumps(body).encode() if body is not None else None,
                                 headers={"Content-Type": "application/json", **({"Authorization": "Bearer " + token} if token else {})})
    try:
        with urllib.request.urlopen(req, timeout=60) as r:
            return r.status, json.loads(r.read())
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read() or b"{}")

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--matches", type=int, default=40)
    ap.add_argument("--workers", default="1,2,4")
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--latency-samples", type=int, default=10)
    a = ap.parse_args()
    server = os.path.abspath(f"{a.build}/src/server/main/tessaroo-server")
    game = os.path.abspath(f"{a.build}/src/app/tessaroo")
    tmp = tempfile.mkdtemp(prefix="tess-bench-verify-")
    os.chmod(tmp, 0o755)
    cluster = Cluster(tmp)
    env = dict(os.environ, TESSAROO_DATABASE_URL=cluster.url, TESSAROO_TICKET_KEY=base64.b64encode(os.urandom(32)).decode(),
               TESSAROO_VERIFIER=game)
    procs = []
    try:
        run([server, "migrate"], env=env)
        port = free_port()
        base = f"http://127.0.0.1:{port}"
        procs.append(subprocess.Popen([server, "serve", "--port", str(port), "--rate-per-token", "0", "--rate-per-address", "0",
                                       "--guests-per-address", "0"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for _ in range(200):
            try:
                if call(base, "GET", "/v1/health")[0] == 200: break
            except Exception: pass
            time.sleep(0.05)
        t = json.loads(run([server, "admin", "create-tournament", "--name", "Bench", "--format", "practice"], env=env).stdout)["id"]
        _, p = call(base, "POST", "/v1/players", {"name": "Bench"})
        token = p["token"]

        def ticket(key):
            _, j = call(base, "POST", f"/v1/tournaments/{t}/join", {"clientKey": key}, token)
            _, s = call(base, "POST", f"/v1/matches/{j['match']}/start", {}, token)
            return s

        def record(s, i):
            d = f"{tmp}/m{i}"
            os.makedirs(d)
            run([game, "--headless", "--autoplay", "--seed", str(s["seed"]), "--match-id", str(s["match"]), "--data-dir", f"{d}/data",
                 "--record", f"{d}/log.jsonl"])
            out = json.loads(run([game, "--verify", f"{d}/log.jsonl"]).stdout.splitlines()[0])
            return f"{d}/log.jsonl", out["score"]

        # The game alone, one core: replay and verify each log in turn.
        def submit_all(n, prefix):
            items = []
            for i in range(n):
                s = ticket(f"{prefix}{i}")
                log, score = record(s, f"{prefix}{i}")
                items.append((s, log, score))
            return items

        logs = submit_all(a.matches, "base")
        def time_all(args):
            start = time.perf_counter()
            for _, log, _ in logs: run([game] + args + [log])
            return time.perf_counter() - start
        replay_s = min(time_all(["--headless", "--replay"]) for _ in range(3))
        verify_s = min(time_all(["--verify"]) for _ in range(3))
        print(f"matches: {a.matches}, default rules; one log {os.path.getsize(logs[0][1])} bytes")
        print(f"game alone, one core: --headless --replay {a.matches / replay_s:.1f} matches/s "
              f"({1000 * replay_s / a.matches:.1f} ms each); --verify {a.matches / verify_s:.1f} matches/s ({1000 * verify_s / a.matches:.1f} ms each)")

        def body(s, log, score):
            with open(log, "rb") as f:
                return {"ticket": s["ticket"], "score": score, "log": base64.b64encode(gzip.compress(f.read())).decode()}

        # Throughput: W workers drain a queue of the N submissions.
        for w in [int(x) for x in a.workers.split(",")]:
            batch = submit_all(a.matches, f"w{w}-") if w != int(a.workers.split(",")[0]) else logs
            for s, log, score in batch:
                st, _ = call(base, "POST", f"/v1/matches/{s['match']}/submit", body(s, log, score), token)
                assert st == 202, st
            start = time.perf_counter()
            ws = [subprocess.Popen([server, "worker", "--id", f"bench-{w}-{k}"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL) for k in range(w)]
            while cluster.psql("SELECT count(*) FROM jobs WHERE state <> 'done'") != "0":
                time.sleep(0.01)
            took = time.perf_counter() - start
            for p_ in ws: p_.terminate()
            for p_ in ws: p_.wait()
            rate = a.matches / took
            print(f"{w} worker(s): {rate:.1f} matches/s ({rate / w:.1f} per worker; {rate / w / (a.matches / replay_s):.2f} of one "
                  f"--headless --replay per worker, {rate / w / (a.matches / verify_s):.2f} of one --verify), including their start")

        # Latency with an idle queue: one worker waiting, one submission at a time.
        worker = subprocess.Popen([server, "worker", "--id", "bench-latency"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(worker)
        time.sleep(1)
        waits, server_side = [], []
        for i in range(a.latency_samples):
            s = ticket(f"lat{i}")
            log, score = record(s, f"lat{i}")
            b = body(s, log, score)
            start = time.perf_counter()
            st, _ = call(base, "POST", f"/v1/matches/{s['match']}/submit", b, token)
            answered = time.perf_counter()
            while call(base, "GET", f"/v1/matches/{s['match']}", None, token)[1]["state"] == "submitted":
                time.sleep(0.002)
            waits.append(1000 * (time.perf_counter() - answered))
            server_side.append(float(cluster.psql(f"SELECT extract(epoch FROM verified_at - submitted_at) * 1000 FROM matches WHERE id = {s['match']}")))
        waits.sort(); server_side.sort()
        print(f"idle queue, submission answered to verdict seen by polling: median {waits[len(waits) // 2]:.0f} ms, max {waits[-1]:.0f} ms; "
              f"stored to verdict (server clock): median {server_side[len(server_side) // 2]:.0f} ms")
    finally:
        for p_ in procs: p_.terminate()
        for p_ in procs: p_.wait()
        cluster.stop()
        shutil.rmtree(tmp, ignore_errors=True)

if __name__ == "__main__":
    main()
