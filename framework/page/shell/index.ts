// The shell set: open addresses with the desktop, run the programs its scope admits.
import { invoke } from '../core';

// Opens a mailto:, tel:, http:// or https:// address with the desktop's handler.
export const open = (url: string): Promise<void> => invoke<void>('plugin:shell|open', { path: url });

export interface ChildOutput {
  code: number | null;
  signal: number | null;
  stdout: string;
  stderr: string;
}

export class Command {
  private readonly program: string;
  private readonly args: string[];
  private readonly cwd?: string;

  private constructor(program: string, args: string[], cwd?: string) {
    this.program = program;
    this.args = args;
    this.cwd = cwd;
  }

  // `program` is a name the shell scope admits ("sh", "bash", "zsh", "open").
  static create(program: string, args: string[] = [], options: { cwd?: string } = {}): Command {
    return new Command(program, args, options.cwd);
  }

  execute(): Promise<ChildOutput> {
    return invoke<ChildOutput>('plugin:shell|execute', {
      program: this.program,
      args: this.args,
      options: this.cwd ? { cwd: this.cwd } : {},
    });
  }
}
