#!/usr/bin/env python3
"""Writes small whisper.cpp ggml model files for tests and benchmarks.

Real Whisper weights cannot be fetched where the tests run, so these files are
made up: they load and run in the real whisper.cpp, and their decoder is wired
so that it always emits one chosen phrase, whatever the audio.

How the phrase comes out: the decoder's attention outputs and positional
embedding are zero, so each step depends only on the current token. Every
token of the wanted chain gets its own basis direction in the text state, and
one MLP hidden unit per transition maps the direction of a token to the
direction of its successor, whose logit then stands far above the rest.

Subcommands:
  chain   --out F [--phrase " hello world"] [--dims tiny|base]
  empty   --out F [--dims tiny|base]      a chain that says nothing
  bilingual --out F [--phrase " hello world"]
          the chain, in one language or another as the audio says (below)
  broken  --kind truncated|bad-magic --source F --out F
  catalog --out F id=path [id=path ...]   sizes and SHA-256 for a model catalog
"""

import argparse
import hashlib
import json
import math
import os
import random
import struct
import sys

MAGIC = 0x67676D6C
N_VOCAB = 51865
N_TEXT_TOKENS = 50257
N_AUDIO_CTX = 1500
N_TEXT_CTX = 448
N_MELS = 80
N_FFT_BINS = 201

# Special token ids of a multilingual model (the library appends them).
EOT = 50257
SOT = 50258
LANG_EN = 50259
LANG_DE = 50261
TRANSLATE = 50358
TRANSCRIBE = 50359
NO_TIMESTAMPS = 50363
FIRST_TIMESTAMP = 50364

DIMS = {
    # state, heads, audio layers, text layers
    "tiny": (64, 2, 1, 1),
    "base": (512, 8, 6, 6),
}

POOL_SIZE = 1 << 16


class Weights:
    """A repeatable source of small random weights, tiled from one pool."""

    def __init__(self, seed):
        rng = random.Random(seed)
        values = [rng.gauss(0.0, 0.02) for _ in range(POOL_SIZE)]
        self.pool = {0: struct.pack("<%df" % POOL_SIZE, *values), 1: struct.pack("<%de" % POOL_SIZE, *values)}
        self.offset = 0

    def random_bytes(self, count, ttype):
        item = 4 if ttype == 0 else 2
        pool = self.pool[ttype]
        out = bytearray()
        # Start each tensor elsewhere in the pool so tensors differ.
        start = (self.offset * 7919) % POOL_SIZE
        self.offset += 1
        out += pool[start * item:]
        while len(out) < count * item:
            out += pool
        return out[: count * item]


def pack(values, ttype):
    return struct.pack("<%d%s" % (len(values), "f" if ttype == 0 else "e"), *values)


def mel_filters():
    """A triangular mel filterbank over 201 FFT bins of a 16 kHz signal."""

    def hz_to_mel(hz):
        return 2595.0 * math.log10(1.0 + hz / 700.0)

    def mel_to_hz(mel):
        return 700.0 * (10 ** (mel / 2595.0) - 1.0)

    top = hz_to_mel(8000.0)
    edges = [mel_to_hz(top * i / (N_MELS + 1)) for i in range(N_MELS + 2)]
    bins = [8000.0 * k / (N_FFT_BINS - 1) for k in range(N_FFT_BINS)]
    rows = []
    for m in range(N_MELS):
        lo, mid, hi = edges[m], edges[m + 1], edges[m + 2]
        for f in bins:
            if lo < f <= mid:
                rows.append((f - lo) / (mid - lo))
            elif mid < f < hi:
                rows.append((hi - f) / (hi - mid))
            else:
                rows.append(0.0)
    return rows


def vocabulary(words):
    """256 single-byte tokens (one is the lone space), the phrase's words, then fillers."""
    tokens = [bytes([b]) for b in range(256)]
    ids = {}
    for word in words:
        ids[word] = len(tokens)
        tokens.append(word.encode("utf-8"))
    while len(tokens) < N_TEXT_TOKENS:
        tokens.append(("<filler%d>" % len(tokens)).encode("ascii"))
    return tokens, ids


class ModelWriter:
    def __init__(self, path, dims, ftype, seed):
        self.state, self.heads, self.audio_layers, self.text_layers = DIMS[dims]
        self.ftype = ftype
        self.weights = Weights(seed)
        self.file = open(path, "wb")

    def close(self):
        self.file.close()

    def header(self, tokens):
        f = self.file
        f.write(struct.pack("<I", MAGIC))
        f.write(struct.pack("<11i", N_VOCAB, N_AUDIO_CTX, self.state, self.heads, self.audio_layers,
                            N_TEXT_CTX, self.state, self.heads, self.text_layers, N_MELS, self.ftype))
        f.write(struct.pack("<ii", N_MELS, N_FFT_BINS))
        f.write(pack(mel_filters(), 0))
        f.write(struct.pack("<i", len(tokens)))
        for token in tokens:
            f.write(struct.pack("<I", len(token)))
            f.write(token)

    def type_of(self, name, extents):
        if self.ftype == 1 and name.endswith(".weight") and len(extents) >= 2 and "positional" not in name:
            return 1
        return 0

    def tensor(self, name, extents, fill="random", data=None):
        """Writes one tensor; extents in ggml order (first varies fastest)."""
        ttype = self.type_of(name, extents)
        count = 1
        for e in extents:
            count *= e
        if data is not None:
            payload = pack(data, ttype)
        elif fill == "zero":
            payload = bytes(count * (4 if ttype == 0 else 2))
        elif fill == "one":
            payload = pack([1.0] * count, ttype)
        else:
            payload = self.weights.random_bytes(count, ttype)
        encoded = name.encode("ascii")
        f = self.file
        f.write(struct.pack("<iii", len(extents), len(encoded), ttype))
        f.write(struct.pack("<%di" % len(extents), *extents))
        f.write(encoded)
        f.write(payload)

    def attention_block(self, prefix, d, zero_output):
        out_fill = "zero" if zero_output else "random"
        for part in ("query", "key", "value"):
            self.tensor(prefix + "." + part + ".weight", [d, d])
        self.tensor(prefix + ".query.bias", [d])
        self.tensor(prefix + ".value.bias", [d])
        self.tensor(prefix + ".out.weight", [d, d], fill=out_fill)
        self.tensor(prefix + ".out.bias", [d], fill=out_fill)

    def encoder(self):
        d = self.state
        self.tensor("encoder.positional_embedding", [d, N_AUDIO_CTX])
        self.tensor("encoder.conv1.weight", [3, N_MELS, d])
        self.tensor("encoder.conv1.bias", [1, d])
        self.tensor("encoder.conv2.weight", [3, d, d])
        self.tensor("encoder.conv2.bias", [1, d])
        self.tensor("encoder.ln_post.weight", [d], fill="one")
        self.tensor("encoder.ln_post.bias", [d], fill="zero")
        for i in range(self.audio_layers):
            p = "encoder.blocks.%d." % i
            self.tensor(p + "attn_ln.weight", [d], fill="one")
            self.tensor(p + "attn_ln.bias", [d], fill="zero")
            self.attention_block(p + "attn", d, zero_output=False)
            self.tensor(p + "mlp_ln.weight", [d], fill="one")
            self.tensor(p + "mlp_ln.bias", [d], fill="zero")
            self.tensor(p + "mlp.0.weight", [d, 4 * d])
            self.tensor(p + "mlp.0.bias", [4 * d])
            self.tensor(p + "mlp.2.weight", [4 * d, d])
            self.tensor(p + "mlp.2.bias", [d])

    def decoder(self, chain, transitions):
        d = self.state
        hidden = 4 * d
        if len(chain) > d or len(transitions) > hidden:
            sys.exit("phrase too long for a %d-wide model" % d)
        direction = {token: i for i, token in enumerate(chain)}

        embedding = bytearray(self.weights.random_bytes(N_VOCAB * d, 1 if self.ftype == 1 else 0))
        item = 2 if self.ftype == 1 else 4
        for token, dim in direction.items():
            row = [0.0] * d
            row[dim] = 32.0 / math.sqrt(d)
            embedding[token * d * item:(token + 1) * d * item] = pack(row, 1 if self.ftype == 1 else 0)

        w_in = [0.0] * (hidden * d)  # row-major (hidden, d)
        b_in = [-20.0] * hidden
        w_out = [0.0] * (d * hidden)  # row-major (d, hidden)
        for unit, (src, dst) in enumerate(transitions):
            w_in[unit * d + direction[src]] = 40.0 / math.sqrt(d)
            w_out[direction[dst] * hidden + unit] = 256.0 / (20.0 * math.sqrt(d))

        self.tensor("decoder.positional_embedding", [d, N_TEXT_CTX], fill="zero")
        self.raw_tensor("decoder.token_embedding.weight", [d, N_VOCAB], embedding)
        self.tensor("decoder.ln.weight", [d], fill="one")
        self.tensor("decoder.ln.bias", [d], fill="zero")
        for i in range(self.text_layers):
            p = "decoder.blocks.%d." % i
            self.tensor(p + "attn_ln.weight", [d], fill="one")
            self.tensor(p + "attn_ln.bias", [d], fill="zero")
            self.attention_block(p + "attn", d, zero_output=True)
            self.tensor(p + "cross_attn_ln.weight", [d], fill="one")
            self.tensor(p + "cross_attn_ln.bias", [d], fill="zero")
            self.attention_block(p + "cross_attn", d, zero_output=True)
            self.tensor(p + "mlp_ln.weight", [d], fill="one")
            self.tensor(p + "mlp_ln.bias", [d], fill="zero")
            # Only the first layer carries the chain; later ones add nothing, or
            # they would step the chain on once more per layer.
            first = i == 0
            self.tensor(p + "mlp.0.weight", [d, hidden], data=w_in if first else None, fill="zero")
            self.tensor(p + "mlp.0.bias", [hidden], data=b_in if first else None, fill="zero")
            self.tensor(p + "mlp.2.weight", [hidden, d], data=w_out if first else None, fill="zero")
            self.tensor(p + "mlp.2.bias", [d], fill="zero")

    def raw_tensor(self, name, extents, payload):
        ttype = self.type_of(name, extents)
        encoded = name.encode("ascii")
        self.file.write(struct.pack("<iii", len(extents), len(encoded), ttype))
        self.file.write(struct.pack("<%di" % len(extents), *extents))
        self.file.write(encoded)
        self.file.write(payload)


class BilingualWriter(ModelWriter):
    """A chain model whose language follows the audio, for language detection.

    The encoder turns each mel frame into one sign: more energy in the lower
    40 bands than in the upper 40 (a low tone: English) or the other way (a
    high tone: German); silence and padding give nothing. The decoder's cross
    attention looks only at the frames that carry a sign (its query bias
    matches the key those frames make), so the sign it reads does not depend
    on the encoder window's length. After the start token that sign picks the
    language token. Its self attention looks only at the language token of the
    prompt: when a run is told the other language than the audio's, one
    hidden unit sees the two disagree and floods the state with an unused
    direction, which flattens every logit, so the phrase still comes out but
    with a probability near 1/n_vocab per token, as a real model's text is
    unlikely in the wrong language.
    """

    LOW_BANDS = N_MELS // 2

    def encoder(self):
        d = self.state
        self.tensor("encoder.positional_embedding", [d, N_AUDIO_CTX], fill="zero")
        # Channel 0: lower bands minus upper bands; channel 1: the opposite.
        conv1 = [0.0] * (d * N_MELS * 3)
        for band in range(N_MELS):
            sign = 1.0 if band < self.LOW_BANDS else -1.0
            conv1[(0 * N_MELS + band) * 3 + 1] = sign
            conv1[(1 * N_MELS + band) * 3 + 1] = -sign
        conv2 = [0.0] * (d * d * 3)
        for channel in (0, 1):
            conv2[(channel * d + channel) * 3 + 1] = 1.0
        self.tensor("encoder.conv1.weight", [3, N_MELS, d], data=conv1)
        self.tensor("encoder.conv1.bias", [1, d], fill="zero")
        self.tensor("encoder.conv2.weight", [3, d, d], data=conv2)
        self.tensor("encoder.conv2.bias", [1, d], fill="zero")
        self.tensor("encoder.ln_post.weight", [d], fill="one")
        self.tensor("encoder.ln_post.bias", [d], fill="zero")
        for i in range(self.audio_layers):  # every layer passes its input through
            p = "encoder.blocks.%d." % i
            self.tensor(p + "attn_ln.weight", [d], fill="one")
            self.tensor(p + "attn_ln.bias", [d], fill="zero")
            self.attention_block(p + "attn", d, zero_output=True)
            self.tensor(p + "mlp_ln.weight", [d], fill="one")
            self.tensor(p + "mlp_ln.bias", [d], fill="zero")
            self.tensor(p + "mlp.0.weight", [d, 4 * d])
            self.tensor(p + "mlp.0.bias", [4 * d])
            self.tensor(p + "mlp.2.weight", [4 * d, d], fill="zero")
            self.tensor(p + "mlp.2.bias", [d], fill="zero")

    def focused_attention(self, prefix, key_inputs, value_inputs, out_dim):
        """One head that attends where the key inputs are large, reading the
        value inputs (dimension: weight) into residual dimension out_dim."""
        d = self.state
        query_bias = [0.0] * d
        query_bias[0] = 5.0
        key = [0.0] * (d * d)  # row-major (out, in)
        for dim in key_inputs:
            key[0 * d + dim] = 4.0
        value = [0.0] * (d * d)
        for dim, weight in value_inputs.items():
            value[1 * d + dim] = weight
        out = [0.0] * (d * d)
        out[out_dim * d + 1] = 1.0
        self.tensor(prefix + ".query.weight", [d, d], fill="zero")
        self.tensor(prefix + ".key.weight", [d, d], data=key)
        self.tensor(prefix + ".value.weight", [d, d], data=value)
        self.tensor(prefix + ".query.bias", [d], data=query_bias)
        self.tensor(prefix + ".value.bias", [d], fill="zero")
        self.tensor(prefix + ".out.weight", [d, d], data=out)
        self.tensor(prefix + ".out.bias", [d], fill="zero")

    def bilingual_decoder(self, chain, transitions, low, high):
        d = self.state
        hidden = 4 * d
        direction = {token: i for i, token in enumerate(chain)}
        lang_dim, sign_dim, flood_dim = len(chain), len(chain) + 1, len(chain) + 2
        if flood_dim >= d:
            sys.exit("phrase too long for a %d-wide model" % d)

        ttype = 1 if self.ftype == 1 else 0
        item = 2 if self.ftype == 1 else 4
        embedding = bytearray(self.weights.random_bytes(N_VOCAB * d, ttype))
        for token, dim in direction.items():
            row = [0.0] * d
            row[dim] = 32.0 / math.sqrt(d)
            embedding[token * d * item:(token + 1) * d * item] = pack(row, ttype)

        units = []  # (inputs {dim: weight}, bias, output dim, output weight)
        step_in, step_out = 40.0 / math.sqrt(d), 256.0 / (20.0 * math.sqrt(d))
        for src, dst in transitions:
            units.append(({direction[src]: step_in}, -20.0, direction[dst], step_out))
        units.append(({direction[SOT]: step_in, sign_dim: 10.0}, -20.0, direction[low], step_out))
        units.append(({direction[SOT]: step_in, sign_dim: -10.0}, -20.0, direction[high], step_out))
        units.append(({lang_dim: 10.0, sign_dim: -10.0}, -25.0, flood_dim, 25.0))
        units.append(({lang_dim: -10.0, sign_dim: 10.0}, -25.0, flood_dim, 25.0))
        w_in, b_in, w_out = [0.0] * (hidden * d), [0.0] * hidden, [0.0] * (d * hidden)
        for unit, (inputs, bias, dst, weight) in enumerate(units):
            for dim, value in inputs.items():
                w_in[unit * d + dim] = value
            b_in[unit] = bias
            w_out[dst * hidden + unit] = weight

        self.tensor("decoder.positional_embedding", [d, N_TEXT_CTX], fill="zero")
        self.raw_tensor("decoder.token_embedding.weight", [d, N_VOCAB], embedding)
        self.tensor("decoder.ln.weight", [d], fill="one")
        self.tensor("decoder.ln.bias", [d], fill="zero")
        for i in range(self.text_layers):
            p = "decoder.blocks.%d." % i
            first = i == 0
            self.tensor(p + "attn_ln.weight", [d], fill="one")
            self.tensor(p + "attn_ln.bias", [d], fill="zero")
            self.tensor(p + "cross_attn_ln.weight", [d], fill="one")
            self.tensor(p + "cross_attn_ln.bias", [d], fill="zero")
            if first:
                # The prompt's language token: +1 for the low-tone language, -1 for the other.
                self.focused_attention(p + "attn", [direction[low], direction[high]],
                                       {direction[low]: 0.125, direction[high]: -0.125}, lang_dim)
                # The frames' sign: +1 for a low tone, -1 for a high one.
                self.focused_attention(p + "cross_attn", [0, 1], {0: 0.125, 1: -0.125}, sign_dim)
            else:
                self.attention_block(p + "attn", d, zero_output=True)
                self.attention_block(p + "cross_attn", d, zero_output=True)
            self.tensor(p + "mlp_ln.weight", [d], fill="one")
            self.tensor(p + "mlp_ln.bias", [d], fill="zero")
            self.tensor(p + "mlp.0.weight", [d, hidden], data=w_in if first else None, fill="zero")
            self.tensor(p + "mlp.0.bias", [hidden], data=b_in if first else None, fill="zero")
            self.tensor(p + "mlp.2.weight", [hidden, d], data=w_out if first else None, fill="zero")
            self.tensor(p + "mlp.2.bias", [d], fill="zero")


def write_bilingual_model(path, words, ftype, seed):
    tokens, ids = vocabulary(words)
    word_tokens = [ids[w] for w in words]
    chain = [SOT, LANG_EN, LANG_DE, TRANSCRIBE, TRANSLATE, NO_TIMESTAMPS, FIRST_TIMESTAMP] + word_tokens + [EOT]
    sequence = word_tokens + [EOT]
    transitions = [(TRANSCRIBE, FIRST_TIMESTAMP), (TRANSLATE, FIRST_TIMESTAMP),
                   (NO_TIMESTAMPS, sequence[0]), (FIRST_TIMESTAMP, sequence[0])]
    transitions += list(zip(sequence, sequence[1:]))
    tmp = path + ".part"
    writer = BilingualWriter(tmp, "tiny", ftype, seed)
    writer.header(tokens)
    writer.encoder()
    writer.bilingual_decoder(chain, transitions, LANG_EN, LANG_DE)
    writer.close()
    os.replace(tmp, path)


def split_phrase(phrase):
    words = []
    for i, part in enumerate(phrase.split(" ")):
        if part:
            words.append(" " + part if (i > 0 or phrase.startswith(" ")) else part)
    if len(set(words)) != len(words):
        sys.exit("each word of the phrase must be distinct: %r" % phrase)
    return words


def write_chain_model(path, words, dims, ftype, seed):
    tokens, ids = vocabulary(words)
    word_tokens = [ids[w] for w in words]
    chain = [SOT, LANG_EN, TRANSCRIBE, TRANSLATE, NO_TIMESTAMPS, FIRST_TIMESTAMP] + word_tokens + [EOT]
    sequence = word_tokens + [EOT]
    transitions = [(SOT, LANG_EN), (TRANSCRIBE, FIRST_TIMESTAMP), (TRANSLATE, FIRST_TIMESTAMP),
                   (NO_TIMESTAMPS, sequence[0]), (FIRST_TIMESTAMP, sequence[0])]
    transitions += list(zip(sequence, sequence[1:]))
    tmp = path + ".part"
    writer = ModelWriter(tmp, dims, ftype, seed)
    writer.header(tokens)
    writer.encoder()
    writer.decoder(chain, transitions)
    writer.close()
    os.replace(tmp, path)


def write_broken(kind, source, out):
    with open(source, "rb") as f:
        data = f.read()
    if kind == "truncated":
        data = data[: len(data) // 2]
    elif kind == "bad-magic":
        data = b"GGUF" + data[4:]
    with open(out, "wb") as f:
        f.write(data)


def write_catalog(out, pairs):
    models = []
    for pair in pairs:
        model_id, path = pair.split("=", 1)
        digest = hashlib.sha256()
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
        models.append({
            "id": model_id,
            "fileName": "ggml-%s.bin" % model_id,
            "sizeBytes": os.path.getsize(path),
            "sha256": digest.hexdigest(),
            "description": "Generated test model (says a fixed phrase)",
            "source": os.path.basename(path),
        })
    with open(out, "w") as f:
        json.dump({"models": models}, f, indent=2)
        f.write("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    chain = sub.add_parser("chain")
    chain.add_argument("--phrase", default=" hello world")
    empty = sub.add_parser("empty")
    bilingual = sub.add_parser("bilingual")
    bilingual.add_argument("--phrase", default=" hello world")
    bilingual.add_argument("--out", required=True)
    bilingual.add_argument("--ftype", type=int, choices=(0, 1), default=1)
    bilingual.add_argument("--seed", type=int, default=1)
    for p in (chain, empty):
        p.add_argument("--out", required=True)
        p.add_argument("--dims", choices=sorted(DIMS), default="tiny")
        p.add_argument("--ftype", type=int, choices=(0, 1), default=1)
        p.add_argument("--seed", type=int, default=1)
    broken = sub.add_parser("broken")
    broken.add_argument("--kind", choices=("truncated", "bad-magic"), required=True)
    broken.add_argument("--source", required=True)
    broken.add_argument("--out", required=True)
    catalog = sub.add_parser("catalog")
    catalog.add_argument("--out", required=True)
    catalog.add_argument("models", nargs="+")
    args = parser.parse_args()

    if args.command == "chain":
        write_chain_model(args.out, split_phrase(args.phrase), args.dims, args.ftype, args.seed)
    elif args.command == "empty":
        # One word whose text is empty: the decoder must emit some token after
        # the prompt (the first one may not be end-of-text), and this one adds
        # no text.
        write_chain_model(args.out, [""], args.dims, args.ftype, args.seed)
    elif args.command == "bilingual":
        write_bilingual_model(args.out, split_phrase(args.phrase), args.ftype, args.seed)
    elif args.command == "broken":
        write_broken(args.kind, args.source, args.out)
    else:
        write_catalog(args.out, args.models)


if __name__ == "__main__":
    main()
