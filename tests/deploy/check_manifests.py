#!/usr/bin/env python3
"""The deployment under deploy/ agrees with the binary it ships: the manifests parse, name the image
the container build makes, the ports and health settings arena-server uses, and every argument they
pass is one the server accepts (each container's command line is run for real on loopback).

Environment: ARENA_SERVER (the built arena-server), ARENA_SOURCE_DIR, ARENA_VERSION."""

import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import yaml

SOURCE = os.environ.get("ARENA_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SERVER = os.environ.get("ARENA_SERVER", os.path.join(SOURCE, "build", "default", "apps", "server", "arena-server"))
VERSION = os.environ.get("ARENA_VERSION", "")
DEPLOY = os.path.join(SOURCE, "deploy")
# Always in a Debian image; every other library the server links must be installed by the Dockerfile.
BASE_PACKAGES = {"libc6", "libgcc-s1", "libstdc++6"}


def load_documents():
    docs = []
    for root, _, files in os.walk(DEPLOY):
        for name in sorted(files):
            if name.endswith((".yaml", ".yml")):
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    for doc in yaml.safe_load_all(f):
                        if doc is not None:
                            docs.append((os.path.relpath(path, SOURCE), doc))
    return docs


DOCS = load_documents()


def find(kind, name=None):
    hits = [d for _, d in DOCS if d.get("kind") == kind and (name is None or d["metadata"]["name"] == name)]
    if len(hits) != 1:
        raise AssertionError(f"expected one {kind} {name or ''} under deploy/, found {len(hits)}")
    return hits[0]


def arg(args, flag):
    """The value after flag in a container's argument list."""
    if flag not in args:
        raise AssertionError(f"{flag} missing from {args}")
    return args[args.index(flag) + 1]


def only_container(pod_spec):
    containers = pod_spec["containers"]
    assert len(containers) == 1, "one arena-server container per pod"
    return containers[0]


def fleet_container():
    return only_container(find("Fleet")["spec"]["template"]["spec"]["template"]["spec"])


def deployment_container(name):
    return only_container(find("Deployment", name)["spec"]["template"]["spec"])


def dockerfile():
    with open(os.path.join(DEPLOY, "Dockerfile"), encoding="utf-8") as f:
        text = f.read()
    # Continuation lines joined, comments dropped.
    lines = [l for l in text.replace("\\\n", " ").splitlines() if l.strip() and not l.lstrip().startswith("#")]
    return text, lines


def stages():
    _, lines = dockerfile()
    out = []
    for line in lines:
        if line.startswith("FROM "):
            out.append([line])
        elif out:
            out[-1].append(line)
    return out


def unused_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Manifests(unittest.TestCase):
    def test_every_manifest_parses_and_is_named(self):
        self.assertTrue(DOCS, "no manifests under deploy/")
        for path, doc in DOCS:
            with self.subTest(path=path, kind=doc.get("kind")):
                self.assertIn("apiVersion", doc)
                self.assertIn("kind", doc)
                self.assertTrue(doc.get("metadata", {}).get("name"))
        kinds = {d["kind"] for _, d in DOCS}
        self.assertTrue({"Fleet", "FleetAutoscaler", "Deployment", "Service"} <= kinds, kinds)

    def test_the_fleet_port_is_udp_dynamic_and_the_one_the_server_listens_on(self):
        spec = find("Fleet")["spec"]["template"]["spec"]
        args = fleet_container()["args"]
        ports = spec["ports"]
        self.assertEqual(len(ports), 1)
        port = ports[0]
        self.assertEqual(port["protocol"], "UDP")
        self.assertEqual(port["portPolicy"], "Dynamic")
        self.assertEqual(port["name"], arg(args, "--fleet-port-name"), "the server looks its port up by name")
        self.assertEqual(port["containerPort"], int(arg(args, "--port")))
        self.assertEqual(arg(args, "--bind"), "0.0.0.0", "reachable through the host port")

    def test_the_fleet_runs_game_servers_in_fleet_mode_that_reach_the_master(self):
        args = fleet_container()["args"]
        self.assertEqual(arg(args, "--role"), "game")
        self.assertEqual(arg(args, "--fleet"), "agones")
        host, port = arg(args, "--master").rsplit(":", 1)
        service = find("Service", host)
        self.assertIn(int(port), [p["port"] for p in service["spec"]["ports"]])
        master_args = deployment_container("arena-master")["args"]
        self.assertEqual(arg(master_args, "--port"), port)

    def test_health_settings_fit_the_servers_pings(self):
        health = find("Fleet")["spec"]["template"]["spec"]["health"]
        interval_ms = int(arg(fleet_container()["args"], "--fleet-health-interval-ms"))
        self.assertFalse(health.get("disabled", False))
        # At least two pings per period, so one late ping never counts as a failure.
        self.assertGreaterEqual(health["periodSeconds"] * 1000, 2 * interval_ms)
        self.assertGreaterEqual(health["failureThreshold"], 2)
        self.assertGreaterEqual(health["initialDelaySeconds"], 0)

    def test_a_draining_match_ends_before_the_pod_is_killed(self):
        pod = find("Fleet")["spec"]["template"]["spec"]["template"]["spec"]
        grace = int(arg(fleet_container()["args"], "--fleet-drain-grace-s"))
        self.assertGreater(pod["terminationGracePeriodSeconds"], grace)

    def test_the_autoscaler_keeps_a_buffer_of_the_fleet(self):
        autoscaler = find("FleetAutoscaler")
        self.assertEqual(autoscaler["spec"]["fleetName"], find("Fleet")["metadata"]["name"])
        policy = autoscaler["spec"]["policy"]
        self.assertEqual(policy["type"], "Buffer")
        buffer = policy["buffer"]
        self.assertGreater(int(buffer["bufferSize"]), 0)
        self.assertGreaterEqual(buffer["minReplicas"], int(buffer["bufferSize"]))
        self.assertGreater(buffer["maxReplicas"], buffer["minReplicas"])

    def test_services_select_their_deployments_and_name_their_udp_ports(self):
        for name in ("arena-master", "arena-name"):
            with self.subTest(name=name):
                deployment = find("Deployment", name)
                service = find("Service", name)
                labels = deployment["spec"]["template"]["metadata"]["labels"]
                self.assertEqual(deployment["spec"]["selector"]["matchLabels"], service["spec"]["selector"])
                self.assertTrue(service["spec"]["selector"].items() <= labels.items())
                container = deployment_container(name)
                container_ports = {p["name"]: p for p in container["ports"]}
                for p in service["spec"]["ports"]:
                    self.assertEqual(p["protocol"], "UDP")
                    target = container_ports[p["targetPort"]]
                    self.assertEqual(target["protocol"], "UDP")
                    self.assertEqual(target["containerPort"], int(arg(container["args"], "--port")))

    def test_the_game_server_secret_comes_from_one_kubernetes_secret(self):
        refs = set()
        for container in (fleet_container(), deployment_container("arena-master")):
            env = {e["name"]: e for e in container.get("env", [])}
            ref = env["ARENA_GAME_SERVER_SECRET"]["valueFrom"]["secretKeyRef"]
            refs.add((ref["name"], ref["key"]))
            self.assertNotIn("value", env["ARENA_GAME_SERVER_SECRET"], "never written into a manifest")
        self.assertEqual(len(refs), 1, refs)


class ContainerBuild(unittest.TestCase):
    def test_every_container_runs_the_image_the_build_makes(self):
        text, _ = dockerfile()
        image = f"arena-server:{VERSION}"
        self.assertIn(f"-t {image} ", text, "the build command in the Dockerfile tags this version")
        containers = [fleet_container()] + [deployment_container(n) for n in ("arena-master", "arena-name")]
        for c in containers:
            self.assertEqual(c["image"], image)

    def test_a_multi_stage_debian_12_build_ships_only_the_binary_and_content(self):
        build, runtime = stages()[0], stages()[-1]
        self.assertEqual(len(stages()), 2)
        self.assertRegex(build[0], r"^FROM debian:12 AS build$")
        self.assertRegex(runtime[0], r"^FROM debian:12-slim( AS \w+)?$")
        copies = [l for l in runtime if l.startswith("COPY")]
        self.assertEqual(len(copies), 2, copies)
        for line in copies:
            self.assertTrue(line.startswith("COPY --from=build "), line)
        sources = sorted(l.split()[2] for l in copies)
        self.assertEqual(sources, ["/src/build/default/apps/server/arena-server", "/src/content"])
        entry = [l for l in runtime if l.startswith("ENTRYPOINT")][0]
        binary = [l.split()[3] for l in copies if "arena-server" in l.split()[2]][0]
        self.assertIn(f'"{binary}"', entry)
        self.assertTrue(any(re.match(r"USER \S+", l) and l != "USER root" for l in runtime), "not as root")

    def test_the_image_exposes_the_ports_the_manifests_use(self):
        exposed = set()
        for line in stages()[-1]:
            if line.startswith("EXPOSE"):
                exposed.update(line.split()[1:])
        ports = {f"{p['containerPort']}/udp" for p in find("Fleet")["spec"]["template"]["spec"]["ports"]}
        for name in ("arena-master", "arena-name"):
            ports.update(f"{p['containerPort']}/udp" for p in deployment_container(name)["ports"])
        self.assertEqual(ports - exposed, set())

    def test_the_runtime_stage_installs_every_library_the_server_links(self):
        runtime = " ".join(stages()[-1])
        installed = set(re.findall(r"--no-install-recommends\s+([^&]+)", runtime)[0].split())
        out = subprocess.run(["ldd", SERVER], capture_output=True, text=True, check=True).stdout
        for path in re.findall(r"=> (/\S+)", out):
            owners = None
            for candidate in (path, os.path.realpath(path), "/usr" + path):
                found = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
                if found.returncode == 0:
                    owners = found.stdout.split(":")[0]
                    break
            with self.subTest(library=path):
                self.assertIsNotNone(owners, f"no Debian package owns {path}")
                self.assertIn(owners, installed | BASE_PACKAGES, f"{path} comes from {owners}")


class ServerAcceptsTheManifests(unittest.TestCase):
    """Each container's command line, run on loopback: it parses and the server starts."""

    def run_container(self, args, env_extra):
        args = list(args)
        args[args.index("--port") + 1] = "0"
        args[args.index("--bind") + 1] = "127.0.0.1"
        env = dict(os.environ, ARENA_GAME_SERVER_SECRET="manifest-check", **env_extra)
        proc = subprocess.Popen([SERVER] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
        fd = proc.stdout.fileno()
        os.set_blocking(fd, False)
        output = ""

        def read():
            nonlocal output
            try:
                while chunk := os.read(fd, 65536):
                    output += chunk.decode(errors="replace")
            except BlockingIOError:
                pass

        try:
            deadline = time.time() + 10
            while "listening on" not in output and time.time() < deadline and proc.poll() is None:
                read()
                time.sleep(0.02)
            read()
            self.assertIn("listening on", output, f"{args}: {output}")
            proc.send_signal(signal.SIGINT)
            self.assertEqual(proc.wait(timeout=10), 0, output)
            read()
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()
        return output

    def test_the_fleets_game_server(self):
        sdk_port = unused_port()
        out = self.run_container(fleet_container()["args"], {"AGONES_SDK_HTTP_PORT": str(sdk_port)})
        self.assertIn(f"fleet: Agones SDK at 127.0.0.1:{sdk_port}", out)

    def test_the_master(self):
        out = self.run_container(deployment_container("arena-master")["args"], {})
        self.assertIn("as master server", out)

    def test_the_name_server_with_its_region_list(self):
        args = list(deployment_container("arena-name")["args"])
        regions = find("ConfigMap", "arena-regions")["data"]
        mount = deployment_container("arena-name")["volumeMounts"][0]["mountPath"]
        path = arg(args, "--regions-file")
        self.assertTrue(path.startswith(mount + "/"))
        with tempfile.TemporaryDirectory() as d:
            local = os.path.join(d, os.path.basename(path))
            with open(local, "w", encoding="utf-8") as f:
                f.write(regions[os.path.basename(path)])
            args[args.index("--regions-file") + 1] = local
            out = self.run_container(args, {})
        self.assertIn("as name server", out)


if __name__ == "__main__":
    if not os.path.exists(SERVER):
        print(f"check_manifests: no arena-server at {SERVER}", file=sys.stderr)
        sys.exit(1)
    unittest.main(verbosity=2)
