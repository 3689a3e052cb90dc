"""Threads reading different files at the same time get what one thread gets alone."""
import threading

import pytest

import xq_scriptutil


def make_script(path, ne_id, commands):
    with xq_scriptutil.create(str(path), 1) as w:
        for i in range(commands):
            w.write("cfg-board", params={"neid": ne_id, "slot": [i % 50, i % 7], "bdtype": 1 + i % 6,
                                         "name": f"board \"{i}\" of {ne_id}", "route": [{"slot": i, "port": 2}]})
            if i % 100 == 0:
                w.comment(f"block {i}")


def read_all(path):
    with xq_scriptutil.open(str(path)) as script:
        return [(c.to_dict(), c.get_int("bdtype"), c.get_str("name")) for c in script], script.errors


@pytest.fixture(scope="module")
def scripts(tmp_path_factory):
    d = tmp_path_factory.mktemp("threads")
    paths = [d / f"NEData_{65600 + n}_t.txt" for n in range(2)]
    for n, path in enumerate(paths):
        make_script(path, 65600 + n, 3000)
    return paths


@pytest.mark.parametrize("rounds", [1, 3])
def test_two_threads_read_two_files_as_one_thread_does(scripts, rounds):
    alone = [read_all(p) for p in scripts]
    assert all(len(records) == 3000 and errors == [] for records, errors in alone)
    for _ in range(rounds):
        results = [None] * len(scripts)

        def run(i):
            results[i] = read_all(scripts[i])

        threads = [threading.Thread(target=run, args=(i,)) for i in range(len(scripts))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert results == alone


def test_one_reader_shared_by_two_threads_hands_out_each_command_once(scripts):
    seen = []
    lock = threading.Lock()
    failures = []
    with xq_scriptutil.open(str(scripts[0])) as script:
        def run():
            while True:
                try:
                    cmd = next(script)
                except StopIteration:
                    return
                except ValueError as e:  # the other thread is inside the reader: try again
                    failures.append(str(e))
                    continue
                with lock:
                    seen.append(cmd.line)

        threads = [threading.Thread(target=run) for _ in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    assert sorted(seen) == sorted(set(seen)) and len(seen) == 3000
    assert all("another thread" in f for f in failures)


def test_closing_while_another_thread_reads(scripts):
    outcome = []
    script = xq_scriptutil.open(str(scripts[1]))
    started = threading.Event()

    def run():
        n = 0
        try:
            for _ in script:
                n += 1
                started.set()
        except ValueError as e:  # closed under it, or inside at the same time
            outcome.append(str(e))
        outcome.append(n)

    t = threading.Thread(target=run)
    t.start()
    started.wait(10)
    script.close()
    t.join(30)
    assert not t.is_alive()
    assert isinstance(outcome[-1], int) and outcome[-1] <= 3000
    assert [e.line for e in script.errors] == []


def test_one_writer_shared_by_two_threads(tmp_path):
    path = tmp_path / "NEData_65601_w.txt"
    written, refused = [], []
    with xq_scriptutil.create(str(path), 1) as w:
        def run(first):
            for i in range(first, first + 500):
                try:
                    w.write("cfg-board", params={"neid": 65601, "slot": i})
                    written.append(i)
                except ValueError as e:
                    assert "another thread" in str(e)
                    refused.append(i)

        threads = [threading.Thread(target=run, args=(n * 1000,)) for n in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    with xq_scriptutil.open(str(path)) as script:
        slots = sorted(c.get_int("slot") for c in script)
    assert slots == sorted(written)
    assert len(written) + len(refused) == 1000
