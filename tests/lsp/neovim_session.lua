-- Neovim's built-in LSP client against `ssparse lsp`: opens the fixture, waits for the
-- diagnostics and checks them as the server sent them (rule, range in UTF-16 units, message),
-- then hover on \s[10], the quick fixes of the unknown tags (one asked as Neovim 0.7's code
-- action asks, by the cursor on a line with double-byte text), applied through the client,
-- completion after a typed "\", of an event and of the command after "\![ra", and a code page
-- 932 file opened as Latin-1. Writes what it got to $OUT and quits with status 1 on a mismatch.
-- Works with Neovim 0.7 (Debian's): vim.lsp.start_client and buf_attach_client.
local ssparse, fixture, out_path = os.getenv('SSPARSE'), os.getenv('FIXTURE'), os.getenv('OUT')
local failures, log = {}, {}

local function expect(what, got, want)
  if got ~= want then
    table.insert(failures, string.format('%s: got %s, want %s', what, vim.inspect(got), vim.inspect(want)))
  end
end

local function finish()
  table.insert(log, 1, #failures == 0 and 'ok' or table.concat(failures, '\n'))
  local f = assert(io.open(out_path, 'w'))
  f:write(table.concat(log, '\n'), '\n')
  f:close()
  vim.cmd(#failures == 0 and 'qall!' or 'cquit 1')
end

-- The newest diagnostics the server published for the buffer, as it sent them.
local published = nil
local published_at = {}  -- by URI, the newest
local client_id = vim.lsp.start_client({
  name = 'ssparse',
  cmd = { ssparse, 'lsp' },
  root_dir = vim.fn.fnamemodify(fixture, ':h'),
  handlers = {
    ['textDocument/publishDiagnostics'] = function(_, result)
      published = result
      published_at[result.uri] = result
    end,
  },
})
vim.cmd('edit ' .. vim.fn.fnameescape(fixture))
local buf = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(buf, client_id)

local function wait_for_diagnostics(what)
  if not vim.wait(10000, function() return published ~= nil end, 20) then
    table.insert(failures, 'no diagnostics ' .. what)
    finish()
  end
  local got = published
  published = nil
  return got.diagnostics
end

local function placed(d)
  return string.format('%d:%d-%d:%d %s', d.range.start.line, d.range.start.character,
    d.range['end'].line, d.range['end'].character, d.code)
end

-- Diagnostics: in UTF-16 units after the emoji and the double-byte characters, after CR LF, a
-- lone CR and LF.
local diagnostics = wait_for_diagnostics('after opening')
local want = {
  { '0:3-0:5 unknown-tag', '\\y is not a known tag; to show the backslash as text, write \\\\y' },
  { '0:12-0:16 unknown-meta', '%xyz is not a known meta word; to show the percent sign as text, write \\%xyz' },
  { '1:2-1:4 unknown-tag', '\\k is not a known tag; to show the backslash as text, write \\\\k' },
  { '2:3-2:5 unclosed-parameter', 'the parameter of \\q is not closed; add a "]" at the end of its line' },
  { '3:16-3:19 open-section', '\\_? opens a section that is not closed by the end of the script' },
}
expect('diagnostic count', #diagnostics, #want)
for i, d in ipairs(diagnostics) do
  table.insert(log, placed(d) .. ' ' .. d.message)
  if want[i] then
    expect('diagnostic ' .. i, placed(d), want[i][1])
    expect('message ' .. i, d.message, want[i][2])
    expect('source ' .. i, d.source, 'ssparse')
  end
end

local function request(method, params)
  local responses = vim.lsp.buf_request_sync(buf, method, params, 10000) or {}
  local response = responses[client_id] or {}
  if response.err then table.insert(failures, method .. ': ' .. vim.inspect(response.err)) end
  return response.result
end
local document = { uri = vim.uri_from_bufnr(buf) }

-- Hover on the 10 of \s[10] (line 2, after "いう\k 😀😀\s[").
local hover = request('textDocument/hover', { textDocument = document, position = { line = 1, character = 12 } })
local hover_text = hover and hover.contents and hover.contents.value or ''
table.insert(log, 'hover: ' .. hover_text:gsub('\n', ' | '))
expect('hover names the surface', hover_text:find('surface 10', 1, true) ~= nil, true)

-- The quick fix of the first unknown tag, applied: the buffer gets \\y and the finding goes.
local actions = request('textDocument/codeAction', {
  textDocument = document,
  range = diagnostics[1].range,
  context = { diagnostics = { diagnostics[1] } },
}) or {}
expect('code actions', #actions, 1)
if actions[1] then
  table.insert(log, 'code action: ' .. actions[1].title)
  expect('code action title', actions[1].title, 'Write \\\\y')
  vim.lsp.util.apply_workspace_edit(actions[1].edit, 'utf-16')
  expect('fixed line', vim.api.nvim_buf_get_lines(buf, 0, 1, false)[1]:sub(8, 10), '\\\\y')
  local after = wait_for_diagnostics('after the fix')
  expect('first diagnostic after the fix', after[1] and placed(after[1]), '0:13-0:17 unknown-meta')
end

-- The quick fix of \k on the second line, behind double-byte text and emoji, asked as Neovim 0.7's
-- code action asks: the cursor's range (UTF-16) and the line's diagnostics as the client holds
-- them (none here; 0.7 sends their columns in bytes).
vim.api.nvim_win_set_cursor(0, { 2, 6 })
local params = vim.lsp.util.make_range_params()
params.context = { diagnostics = {} }
local japanese_actions = request('textDocument/codeAction', params) or {}
local escape_k = nil
for _, a in ipairs(japanese_actions) do
  if a.title == 'Write \\\\k' then escape_k = a end
end
expect('quick fix on the Japanese line', escape_k ~= nil, true)
if escape_k then
  vim.lsp.util.apply_workspace_edit(escape_k.edit, 'utf-16')
  expect('fixed Japanese line', vim.api.nvim_buf_get_lines(buf, 1, 2, false)[1]:sub(7, 9), '\\\\k')
  wait_for_diagnostics('after the fix on the Japanese line')
end

-- Completion after a "\" typed on a new first line (an incremental change), and of the event
-- that the document raises in the event field of a typed \![raise,. The lines go before the
-- fixture's lone CR: Neovim keeps a lone CR inside its line where the protocol ends the line, so
-- below it the client's line numbers and the server's differ by one.
vim.api.nvim_buf_set_lines(buf, 0, 0, false, { '\\', '\\![raise,', '\\![ra' })
wait_for_diagnostics('after typing')
local function labels_at(line, character)
  local result = request('textDocument/completion', { textDocument = document, position = { line = line, character = character } })
  local labels = {}
  for _, item in ipairs(result and result.items or {}) do labels[item.label] = true end
  return labels, #(result and result.items or {})
end
local after_backslash, count = labels_at(0, 1)
table.insert(log, 'completion items after \\: ' .. count)
for _, label in ipairs({ '\\h', '\\s[<ID:surface>]' }) do
  expect('completion ' .. label, after_backslash[label], true)
end
expect('completion of the event OnBoot', labels_at(1, 9)['OnBoot'], true)
expect('completion of the command raise', labels_at(2, 5)['raise'], true)

-- A code page 932 file opened as Latin-1: one diagnostic at its start that says how to reopen it.
local misread = vim.fn.fnamemodify(fixture, ':h') .. '/misread.txt'
local f = assert(io.open(misread, 'wb'))
f:write('\130\177\130\241\130\201\130\191\130\205\\y\n')  -- こんにちは\y
f:close()
vim.cmd('edit ++enc=latin1 ' .. vim.fn.fnameescape(misread))
local misread_buf = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(misread_buf, client_id)
local misread_uri = vim.uri_from_bufnr(misread_buf)
if vim.wait(10000, function() return published_at[misread_uri] ~= nil end, 20) then
  local got = published_at[misread_uri].diagnostics
  table.insert(log, 'misread: ' .. (got[1] and got[1].message or 'none'))
  expect('misread diagnostics', #got, 1)
  expect('misread says how to reopen', got[1] and got[1].message:find('reopen with encoding Shift_JIS', 1, true) ~= nil, true)
else
  table.insert(failures, 'no diagnostics for the misread file')
end

finish()
