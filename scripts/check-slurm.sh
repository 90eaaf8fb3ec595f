#!/usr/bin/env bash
# By hand, as root: runs the README's Slurm job array for `orvane extract`
# over a few PDFs on a one-node Slurm of its own (munged, slurmctld and
# slurmd started here, in a throwaway folder, on free ports), then runs it
# again to see --skip-done resume, and stops everything it started.
#   scripts/check-slurm.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
. "$root/scripts/deps.sh"
if [ "$(id -u)" -ne 0 ]; then
    echo "check-slurm.sh: run as root (slurmd starts the jobs as their owner)" >&2
    exit 1
fi
orvane_install_missing slurm-wlm munge

work="$(mktemp -d)"
munged_pid="" slurmctld_pid="" slurmd_pid=""

logs() {
    local f
    for f in "$work/munge/munged.log" "$work/munged.out" "$work/slurm/slurmctld.log" \
        "$work/slurmctld.out" "$work/slurm/slurmd.log" "$work/slurmd.out" "$work"/slurm-*.out; do
        [ -s "$f" ] || continue
        echo "---- ${f#"$work"/} (last 40 lines)" >&2
        tail -n 40 "$f" >&2
    done
}

fail() {
    echo "check-slurm.sh: $*" >&2
    exit 1
}

# A job left running would outlive slurmd (slurmstepd is a process of its
# own), so the jobs go before the daemons do. The logs are shown only once
# the daemons are down, and a reader that closes the pipe early (| head)
# must not cut the stopping short.
cleanup() {
    local status=$?
    set +e
    trap '' PIPE
    local i pid
    if [ -n "$slurmctld_pid" ] && kill -0 "$slurmctld_pid" 2>/dev/null &&
        [ -n "$(squeue -h -o %i 2>/dev/null)" ]; then
        # The cluster is this script's own: every job in it is one of ours.
        local ids
        mapfile -t ids < <(squeue -h -o %F 2>/dev/null | sort -u)
        [ ${#ids[@]} -eq 0 ] || scancel "${ids[@]}" 2>/dev/null
        for i in $(seq 30); do
            [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
            sleep 1
        done
    fi
    for pid in $slurmd_pid $slurmctld_pid $munged_pid; do
        kill "$pid" 2>/dev/null
        for i in $(seq 20); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.5
        done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    [ "$status" -eq 0 ] || logs
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$work/bin" "$work/pdfs" "$work/slurm/state" "$work/slurm/spool"
ln -s "$build/orvane" "$work/bin/orvane"
export PATH="$work/bin:$PATH"
for name in r1 r2 r3 报告; do
    "$build/tests/pdf_fixture_tool" "$work/pdfs/$name.pdf"
done
expected=$'r1\nr2\nr3\n报告'
printf '%s\n' "$work/pdfs/r1.pdf" "$work/pdfs/r2.pdf" "$work/pdfs/r3.pdf" "$work/pdfs/报告.pdf" \
    >"$work/list.txt"
tasks=$(wc -l <"$work/list.txt")

# munged will not trust a key or socket in a folder others may write to,
# wants everyone able to reach its socket, and runs as munge, which must
# be able to pass through the work folder.
chmod 711 "$work"
mkdir -m 711 "$work/munge"
mungekey --create --keyfile="$work/munge/munge.key"
chown -R munge:munge "$work/munge"
chmod 400 "$work/munge/munge.key"
socket="$work/munge/munge.socket"
setpriv --reuid=munge --regid=munge --init-groups \
    munged --foreground --socket="$socket" --key-file="$work/munge/munge.key" \
    --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" \
    --seed-file="$work/munge/munged.seed" >"$work/munged.out" 2>&1 &
munged_pid=$!
for i in $(seq 50); do
    [ -S "$socket" ] && break
    kill -0 "$munged_pid" 2>/dev/null || fail "munged exited"
    sleep 0.2
done
munge -n -S "$socket" | unmunge -S "$socket" >/dev/null || fail "munge cannot decode its own credential"

# Another copy of this check, or a real Slurm, may hold the usual ports.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
ctld_port=6817
while ! port_free "$ctld_port" || ! port_free $((ctld_port + 1)); do
    ctld_port=$((ctld_port + 2))
    [ "$ctld_port" -lt 6917 ] || fail "no two free ports from 6817 on"
done

# No cgroups (containers often have none usable) and no accounting: what
# a job array needs and no more.
host=$(hostname -s)
export SLURM_CONF="$work/slurm/slurm.conf"
cat >"$SLURM_CONF" <<CONF
ClusterName=orvanecheck
SlurmctldHost=$host
SlurmctldPort=$ctld_port
SlurmdPort=$((ctld_port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=100 State=UNKNOWN
PartitionName=check Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF

slurmctld -D -f "$SLURM_CONF" >"$work/slurmctld.out" 2>&1 &
slurmctld_pid=$!
for i in $(seq 60); do
    scontrol ping 2>/dev/null | grep -q UP && break
    kill -0 "$slurmctld_pid" 2>/dev/null || fail "slurmctld exited"
    [ "$i" -lt 60 ] || fail "slurmctld did not answer in 30 s"
    sleep 0.5
done
slurmd -D -f "$SLURM_CONF" -N "$host" >"$work/slurmd.out" 2>&1 &
slurmd_pid=$!
state=""
for i in $(seq 120); do
    state=$(sinfo -h -N -n "$host" -o %T 2>/dev/null || true)
    [ "$state" = idle ] && break
    kill -0 "$slurmd_pid" 2>/dev/null || fail "slurmd exited"
    kill -0 "$slurmctld_pid" 2>/dev/null || fail "slurmctld exited"
    [ "$i" -lt 120 ] || fail "node $host not idle after 60 s (state: ${state:-none}; $(sinfo -h -R 2>/dev/null))"
    sleep 0.5
done

# The job script as the README shows it, the output folder in the work
# folder standing for /shared/out.
cat >"$work/extract.sh" <<SCRIPT
#!/bin/sh
pdf=\$(sed -n "\${SLURM_ARRAY_TASK_ID}p" list.txt)
exec orvane extract --quiet --json --skip-done --jobs 1 "\$pdf" -o "$work/out"
SCRIPT
chmod +x "$work/extract.sh"

# run_array WANTED_STATUS: submits the array the README's way (from the
# folder holding list.txt) and waits for it, then counts in `counted` the
# tasks that wrote one JSON line, for their own line of list.txt, with that
# status, and in `array_status` how sbatch ended (the highest exit status of
# the tasks). Every task is looked at even when one failed, so that what
# each said shows.
run_array() {
    local want=$1 job status=0
    cd "$work"
    # shellcheck disable=SC2046 # the README's command line, as a user types it
    job=$(timeout 300 sbatch --parsable --wait --array=1-$(wc -l <list.txt) extract.sh) || status=$?
    job=${job%%;*}
    [ -n "$job" ] || fail "sbatch did not submit the array, or was stopped (status $status)"
    [ "$status" -ne 124 ] || fail "job $job not finished after 300 s"
    array_status=$status
    counted=0
    local task pdf out
    for task in $(seq "$tasks"); do
        pdf=$(sed -n "${task}p" list.txt)
        out="slurm-${job}_${task}.out"
        if [ ! -f "$out" ]; then
            echo "task $task: no $out" >&2
        elif [ "$(wc -l <"$out")" -eq 1 ] &&
            grep -qF "\"pdf\":\"$pdf\"" "$out" && grep -qF "\"status\":\"$want\"" "$out"; then
            counted=$((counted + 1))
        else
            echo "task $task ($pdf): $(cat "$out")" >&2
        fi
    done
}

run_array "done"
echo "slurm job array: $counted of $tasks done"
[ "$counted" = "$tasks" ] || fail "not every task extracted its PDF"
[ "$array_status" -eq 0 ] || fail "a task of the array exited with a failure (sbatch: $array_status)"
[ "$(ls "$work/out")" = "$expected" ] || fail "output folder holds: $(ls "$work/out" | tr '\n' ' ')"
for name in r1 r2 r3 报告; do
    [ -f "$work/out/$name/.orvane-done" ] || fail "no .orvane-done in out/$name"
    compgen -G "$work/out/$name/pdf-*" >/dev/null || fail "no pictures in out/$name"
done
before=$(cd "$work/out" && find . -type f -printf '%p %s %T@\n' | sort)

run_array "skipped"
echo "slurm rerun: $counted of $tasks skipped"
[ "$counted" = "$tasks" ] || fail "not every task skipped its finished PDF"
[ "$array_status" -eq 0 ] || fail "a task of the rerun exited with a failure (sbatch: $array_status)"
after=$(cd "$work/out" && find . -type f -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the rerun rewrote files in the output folder"
