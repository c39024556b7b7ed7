// Compiles the Windows resource script with mingw-w64's windres and reads
// back what the executable would carry: the icon group, the version block
// and the manifest.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const configured = process.env.TOVRA_WINDRES ?? '';
const windres = configured && !configured.endsWith('-NOTFOUND') ? configured : 'x86_64-w64-mingw32-windres';
const RT_ICON = 3;
const RT_GROUP_ICON = 14;
const RT_VERSION = 16;
const RT_MANIFEST = 24;

let work;
let resources;

// The host's C preprocessor stands in for the cross compiler's: the script
// includes no system header.
function compile(format, output) {
  run(windres, [
    '--preprocessor=cpp', '--preprocessor-arg=-xc', '--preprocessor-arg=-DRC_INVOKED',
    '-i', join(here, 'tovra.rc'), '-O', format, '-o', output,
  ], { cwd: here, stdio: ['ignore', 'pipe', 'pipe'] });
}

function run(program, args, options) {
  try {
    return execFileSync(program, args, options);
  } catch (error) {
    if (error.code === 'ENOENT') {
      throw new Error(`${program} is missing: install the Debian package binutils-mingw-w64-x86-64 (make deps)`);
    }
    throw error;
  }
}

const align4 = (n) => (n + 3) & ~3;

// A type or name in a .res header: 0xFFFF and a number, or a UTF-16 text.
function readId(buf, at) {
  if (buf.readUInt16LE(at) === 0xffff) return { id: buf.readUInt16LE(at + 2), next: at + 4 };
  let text = '';
  for (let c; (c = buf.readUInt16LE(at)) !== 0; at += 2) text += String.fromCharCode(c);
  return { id: text, next: at + 2 };
}

function parseRes(buf) {
  const list = [];
  for (let at = 0; at < buf.length;) {
    const dataSize = buf.readUInt32LE(at);
    const headerSize = buf.readUInt32LE(at + 4);
    const type = readId(buf, at + 8);
    const name = readId(buf, type.next);
    const fixed = align4(name.next);
    const language = buf.readUInt16LE(fixed + 6);
    const data = buf.subarray(at + headerSize, at + headerSize + dataSize);
    if (!(type.id === 0 && dataSize === 0)) list.push({ type: type.id, name: name.id, language, data });
    at = align4(at + headerSize + dataSize);
  }
  return list;
}

const find = (type, name) => resources.find((r) => r.type === type && r.name === name);

// One node of the version block: length, value length, type, key, value,
// children, each part starting on a 4-byte boundary of the block.
function versionNode(buf, at) {
  const length = buf.readUInt16LE(at);
  const valueLength = buf.readUInt16LE(at + 2);
  const isText = buf.readUInt16LE(at + 4) === 1;
  let p = at + 6;
  let key = '';
  for (let c; (c = buf.readUInt16LE(p)) !== 0; p += 2) key += String.fromCharCode(c);
  p = align4(p + 2);
  const bytes = isText ? valueLength * 2 : valueLength;
  const value = buf.subarray(p, p + bytes);
  p = align4(p + bytes);
  const children = [];
  while (p < at + length) {
    const child = versionNode(buf, p);
    children.push(child);
    p = align4(p + child.length);
  }
  const text = isText ? value.toString('utf16le').replace(/\0+$/, '') : undefined;
  return { length, key, value, text, children, child: (k) => children.find((n) => n.key === k) };
}

before(() => {
  work = mkdtempSync(join(tmpdir(), 'tovra-rc-'));
  compile('res', join(work, 'tovra.res'));
  resources = parseRes(readFileSync(join(work, 'tovra.res')));
});
after(() => rmSync(work, { recursive: true, force: true }));

test('the script also compiles to the object file that is linked into the executable', () => {
  const object = join(work, 'tovra.o');
  compile('coff', object);
  const objdump = windres.replace(/windres$/, 'objdump');
  const sections = run(objdump, ['-h', object], { encoding: 'utf8' });
  assert.match(sections, /\.rsrc/);
});

test('every resource is language neutral', () => {
  assert.ok(resources.length > 0);
  for (const r of resources) assert.equal(r.language, 0, `resource ${r.type}/${r.name}`);
});

test('icon group 32512 holds six 32-bit images from 16 to 256 pixels', () => {
  const group = find(RT_GROUP_ICON, 32512);
  assert.ok(group, 'no icon group 32512');
  const d = group.data;
  assert.equal(d.readUInt16LE(2), 1, 'resource type: icon');
  const count = d.readUInt16LE(4);
  const entries = [];
  for (let i = 0; i < count; i++) {
    const at = 6 + 14 * i;
    entries.push({
      size: d[at] || 256,
      height: d[at + 1] || 256,
      planes: d.readUInt16LE(at + 4),
      bits: d.readUInt16LE(at + 6),
      bytes: d.readUInt32LE(at + 8),
      id: d.readUInt16LE(at + 12),
    });
  }
  assert.deepEqual(entries.map((e) => e.size), [16, 24, 32, 48, 64, 256]);
  for (const e of entries) {
    assert.equal(e.height, e.size);
    assert.equal(e.planes, 1);
    assert.equal(e.bits, 32, `${e.size} px image`);
    const image = find(RT_ICON, e.id);
    assert.ok(image, `icon image ${e.id} missing`);
    assert.equal(image.data.length, e.bytes);
    if (image.data.subarray(1, 4).toString('latin1') === 'PNG') {
      // PNG header: width, height, bit depth 8, colour type 6 (RGBA).
      assert.equal(image.data.readUInt32BE(16), e.size);
      assert.equal(image.data.readUInt32BE(20), e.size);
      assert.deepEqual([image.data[24], image.data[25]], [8, 6]);
    } else {
      // Bitmap header: the height counts the colour image and the mask.
      assert.equal(image.data.readInt32LE(4), e.size);
      assert.equal(image.data.readInt32LE(8), 2 * e.size);
      assert.equal(image.data.readUInt16LE(14), 32);
    }
  }
});

test('the version block says 0.1.0 for the Tovra application', () => {
  const block = find(RT_VERSION, 1);
  assert.ok(block, 'no version block');
  const root = versionNode(block.data, 0);
  assert.equal(root.key, 'VS_VERSION_INFO');
  const fixed = root.value;
  assert.equal(fixed.readUInt32LE(0), 0xfeef04bd, 'fixed part signature');
  const version = (ms, ls) => [ms >>> 16, ms & 0xffff, ls >>> 16, ls & 0xffff].join('.');
  assert.equal(version(fixed.readUInt32LE(8), fixed.readUInt32LE(12)), '0.1.0.0', 'file version');
  assert.equal(version(fixed.readUInt32LE(16), fixed.readUInt32LE(20)), '0.1.0.0', 'product version');
  assert.equal(fixed.readUInt32LE(32), 0x00040004, 'operating system: Windows NT, 32-bit interface');
  assert.equal(fixed.readUInt32LE(36), 1, 'file type: application');

  const table = root.child('StringFileInfo')?.child('000004b0');
  assert.ok(table, 'no language-neutral Unicode string table');
  const strings = Object.fromEntries(table.children.map((n) => [n.key, n.text]));
  assert.match(strings.LegalCopyright ?? '', /^Copyright .*Tovra/);
  delete strings.LegalCopyright;
  assert.deepEqual(strings, {
    CompanyName: 'Tovra',
    FileDescription: 'Tovra',
    FileVersion: '0.1.0',
    ProductName: 'Tovra',
    ProductVersion: '0.1.0',
  });

  const translation = root.child('VarFileInfo')?.child('Translation');
  assert.ok(translation, 'no translation entry');
  assert.deepEqual([translation.value.readUInt16LE(0), translation.value.readUInt16LE(2)], [0x0000, 0x04b0]);
});

test('the manifest asks for version 6 of the common controls', () => {
  const manifest = find(RT_MANIFEST, 1);
  assert.ok(manifest, 'no manifest with identifier 1');
  const xml = manifest.data.toString('utf8');
  const identities = [...xml.matchAll(/<dependentAssembly>\s*<assemblyIdentity([^>]*)\/>/g)];
  assert.equal(identities.length, 1, 'exactly one dependency');
  const attributes = Object.fromEntries([...identities[0][1].matchAll(/(\w+)="([^"]*)"/g)].map((m) => [m[1], m[2]]));
  assert.deepEqual(attributes, {
    type: 'win32',
    name: 'Microsoft.Windows.Common-Controls',
    version: '6.0.0.0',
    processorArchitecture: '*',
    publicKeyToken: '6595b64144ccf1df',
    language: '*',
  });
});

test('the manifest declares Windows 10 and per-monitor DPI awareness (v2)', () => {
  const xml = find(RT_MANIFEST, 1).data.toString('utf8');
  assert.match(xml, /<supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"\/>/);
  assert.match(xml, /<dpiAwareness[^>]*>PerMonitorV2<\/dpiAwareness>/);
  assert.match(xml, /<dpiAware[^>]*>true\/pm<\/dpiAware>/);
});
