#!/usr/bin/python3
"""Guards the traced figures on real specular frames with hand-drawn cell borders against regressions.

Usage: TracedRealFrames.py POLYCYTE_ANALYZE REALDATA_DIR

Prepares the frames of REALDATA_DIR with its own prepare.py, scores them with its score.py (the rule the traced
figures are judged by) and fails when a median error over all frames rises more than a small margin above the
best the tracing reached, or when a frame the tessellation analyses is not traced. Skipped (exit 77) when the
frames or the Python packages the scripts need are not on this machine."""
import csv, os, statistics, subprocess, sys, tempfile

# The medians over the 56 frames when the compact flood was chosen (CV 0.036, 4.7 points, 2.6 %), with a margin
# for a change that moves a few frames: a guard, not a target to tune to.
LIMITS = {'cv': 0.045, 'hex': 5.5, 'density': 3.2}
SKIP = 77


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    analyze, data = sys.argv[1], sys.argv[2]
    if not os.path.isfile(os.path.join(data, 'prepare.py')):
        print('skipped: no real frames at', data)
        return SKIP
    try:
        import numpy, scipy, PIL  # noqa: F401  (what prepare.py and score.py need)
    except ImportError as missing:
        print('skipped:', missing)
        return SKIP
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.executable, os.path.join(data, 'prepare.py'), folder], check=True,
                       stdout=subprocess.DEVNULL)
        table = os.path.join(folder, 'scores.csv')
        run = subprocess.run([sys.executable, os.path.join(data, 'score.py'), analyze, folder, '--csv', table],
                             check=True, capture_output=True, text=True)
        print(run.stdout)
        rows = list(csv.DictReader(open(table)))
    failures = []
    untraced = [r['id'] for r in rows if r.get('design_cv') and not r.get('traced_cv')]
    if untraced:
        failures.append('analysed but not traced: ' + ', '.join(untraced))
    traced = [r for r in rows if r.get('traced_cv')]
    errors = {
        'cv': statistics.median(abs(float(r['traced_cv']) - float(r['true_cv'])) for r in traced),
        'hex': statistics.median(100 * abs(float(r['traced_hex']) - float(r['true_hex'])) for r in traced),
        'density': statistics.median(100 * abs(float(r['traced_density']) / float(r['true_density']) - 1)
                                     for r in traced),
    }
    for name, limit in LIMITS.items():
        print('traced median |%s error| %.4f (limit %.4f)' % (name, errors[name], limit))
        if errors[name] > limit:
            failures.append('median |%s error| %.4f above %.4f' % (name, errors[name], limit))
    for failure in failures:
        print('FAILED:', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
